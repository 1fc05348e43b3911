#include "document/Document.h"
#include "tests/app/EditorInput.h"
#include "tests/app/EditorProcess.h"

#include <gtest/gtest.h>

#include <csignal>

// Every key and click reaches the editor's real window and is acted on at once, with no later input to bring
// it out: while the workspace draws frame after frame, after a second launch hands over a document, and after
// a file was opened and saved. The real executable on an X server of its own, driven by xdotool.

namespace kestrovane::testing
{
namespace
{
const juce::File editor { KESTROVANE_EDITOR };

juce::File writeChildren (const juce::File& file, int count)
{
    Document d;
    const auto side = (int) std::ceil (std::sqrt ((double) count));
    for (int i = 0; i < count; ++i)
        if (d.addInflexion ({ -7.5 + 15.0 * (i % side) / side, -7.5 + 15.0 * (i / side) / side, 0.0 }, {}, 0.0)
                .isEmpty())
            return {};
    d.select ({});
    return d.save (file).wasOk() ? file : juce::File();
}

void clickAt (const juce::String& window, juce::Point<int> at)
{
    ASSERT_TRUE (pointTo (window, at));
    runCommand ({ "xdotool", "click", "1" });
}

// The windows of the process other than its main window that the X server shows: its menus and dialogs.
juce::StringArray otherWindows (EditorProcess& process, const juce::String& window)
{
    juce::String ids;
    runCommand ({ "xdotool", "search", "--onlyvisible", "--pid", juce::String (process.pid()) }, &ids);
    juce::StringArray others;
    for (const auto& id : juce::StringArray::fromLines (ids.trim()))
        if (id.trim().isNotEmpty() && id.trim() != window && isViewable (id.trim()))
            others.add (id.trim());
    return others;
}

// One click on "View" in the menu bar opens its menu, which Escape closes again.
void expectMenuFromOneClick (EditorProcess& process, const juce::String& window)
{
    clickAt (window, { 232, 11 });
    EXPECT_TRUE (waitUntil ([&] { return otherWindows (process, window).size() == 1; }, 3000));
    keys ({ "Escape" });
    EXPECT_TRUE (waitUntil ([&] { return otherWindows (process, window).isEmpty(); }, 3000));
}

struct EditorInputFlow : EditorUserTest
{
    std::unique_ptr<EditorProcess> start (const juce::File& file, juce::String& window)
    {
        auto process = std::make_unique<EditorProcess> (editor, juce::StringArray { file.getFullPathName() }, user);
        window = process->findWindow (file.getFileNameWithoutExtension() + " - Kestrovane");
        EXPECT_TRUE (window.isNotEmpty());
        EXPECT_TRUE (waitUntil ([&] { return windowGeometry (window).getWidth() == 1200; }, 15000));
        return process;
    }
};

TEST_F (EditorInputFlow, AMenuBarClickRightAfterAHandoverOpensTheMenu)
{
    juce::String window;
    auto process = start (writeChildren (documents.getChildFile ("First.inflexion"), 3), window);
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        const auto next = writeChildren (documents.getChildFile ("Handed" + juce::String (round) + ".inflexion"), 3);
        EditorProcess second (editor, { next.getFullPathName() }, user);
        EXPECT_EQ (second.waitForExit(), 0);
        ASSERT_TRUE (
            waitUntil ([&] { return windowName (window) == "Handed" + juce::String (round) + " - Kestrovane"; }));
        expectMenuFromOneClick (*process, window);
    }
    process->signal (SIGTERM);
    EXPECT_EQ (process->waitForExit(), 0);
}

TEST_F (EditorInputFlow, AMenuBarClickAfterOpenThenSaveOpensTheMenu)
{
    juce::String window;
    auto process = start (writeChildren (documents.getChildFile ("First.inflexion"), 3), window);
    writeChildren (documents.getChildFile ("Opened.inflexion"), 2);
    const auto chooser = openDialog (window, "ctrl+o", "Open inflexion as workspace");
    ASSERT_TRUE (chooser.isNotEmpty());
    typeIntoFileBox (chooser, "Opened.inflexion");
    ASSERT_TRUE (waitUntil ([&] { return windowName (window) == "Opened - Kestrovane"; }));
    keys ({ "ctrl+s" });
    juce::Thread::sleep (500);
    expectMenuFromOneClick (*process, window);
    process->signal (SIGTERM);
    EXPECT_EQ (process->waitForExit(), 0);
}
} // namespace
} // namespace kestrovane::testing
