#include "document/Document.h"
#include "tests/app/EditorDocuments.h"
#include "tests/app/EditorInput.h"
#include "tests/app/EditorProcess.h"
#include "tests/support/TreeBuilder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

// Every key and click reaches the editor's real window and is acted on at once, with no later input to bring
// it out: keys that come while the workspace draws a big scene, after a second launch hands over a document, and
// after a file was opened and saved. The real executable on an X server of its own, driven by xdotool.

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

// Waits until the editor has spent next to no CPU over a stretch: its scenes built, its frames drawn.
bool waitForIdle (EditorProcess& process)
{
    return waitUntil (
        [&] {
            const auto before = processUse (process.pid()).cpuTicks;
            juce::Thread::sleep (300);
            return processUse (process.pid()).cpuTicks - before <= 1;
        },
        30000);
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

// A crowd of small children for every rebuild of the scene and every frame to go through, in a shell that
// leaves the middle of the workspace free for placing.
juce::File writeCrowd (const juce::File& file, int count)
{
    Document d;
    TreeBuilder tree { d };
    auto added = 0;
    for (double x = -11.1; x <= 11.1 && added < count; x += 0.6)
        for (double y = -11.1; y <= 11.1 && added < count; y += 0.6)
            for (double z = -11.1; z <= 11.1 && added < count; z += 0.6)
                if (const auto r = std::sqrt (x * x + y * y + z * z); r >= 6.0 && r + 0.11 <= 11.55)
                {
                    tree.addChild (tree.root(), { x, y, z }, 0.11);
                    ++added;
                }
    return added == count && d.save (file).wasOk() ? file : juce::File();
}

// Ten clicks of the Inflexion tool 30 ms apart, each rebuilding the scene of a crowd, then, once the editor is
// idle, four undos and a save, round after round with one editor: every click and key is acted on, the file
// written again with what the keys left. The clicks go to the same ten places each round: the first round
// places ten inflexions, later ones place four again where the undos took them away and are refused at the
// other six. Keys that the render thread read off the window system's connection while it drew waited there
// for the next input: the undos and the save were not made and the file kept its old content.
TEST_F (EditorInputFlow, UndosAndASaveAfterClicksThatRebuildABigSceneAreActedOnEveryRound)
{
    constexpr int children = 2000, clicks = 10, undos = 4;
    // The instrumented editor draws several times slower, and is there for its memory and undefined behaviour:
    // a few rounds go through the same code.
    const auto rounds = underSanitizers() ? 8 : 50;
    const auto file = writeCrowd (documents.getChildFile ("Crowd.inflexion"), children);
    ASSERT_TRUE (file.existsAsFile());
    // The software renderer on one thread: the same frames for half the CPU, each taking longer to present.
    user.environment["LP_NUM_THREADS"] = "1";
    juce::String window;
    auto process = start (file, window);
    ASSERT_TRUE (focus (window));
    keys ({ "ctrl+1" });

    // Ten places in the middle of the workspace, a little more than an inflexion apart; the pointer then
    // leaves the window before a hover label opens over the last inflexion.
    const auto area = windowGeometry (window);
    const juce::Point<int> middle { area.getWidth() / 2 - 150, area.getHeight() / 2 + 20 };
    juce::StringArray tenClicks { "xdotool" };
    for (int i = 0; i < clicks; ++i)
    {
        const auto at = middle + juce::Point<int> ((i % 5 - 2) * 40, (i / 5) * 40 - 20);
        tenClicks.addArray ({ "mousemove", "--window", window, juce::String (at.x), juce::String (at.y), "click", "1",
                              "sleep", "0.03" });
    }
    tenClicks.addArray ({ "mousemove", juce::String (area.getRight() + 100), juce::String (area.getBottom() + 100) });

    const auto title = [&] { return windowName (window); };
    const auto written = [&] { return std::filesystem::last_write_time (file.getFullPathName().toStdString()); };
    auto lost = 0;
    ASSERT_TRUE (waitForIdle (*process));
    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));
        // The clicks come while the last round's frames may still be drawn, which costs fewer frames in all.
        runCommand (tenClicks);
        EXPECT_TRUE (waitUntil ([&] { return title() == "Crowd * - Kestrovane"; }, 10000));
        ASSERT_TRUE (waitForIdle (*process));
        const auto before = written();
        keys ({ "ctrl+z", "ctrl+z", "ctrl+z", "ctrl+z", "ctrl+s" });
        // Acted on: the file written again, and the window's title saying nothing is left unsaved.
        const auto saved = [&] { return written() != before && title() == "Crowd - Kestrovane"; };
        if (!waitUntil (saved, 10000))
        {
            ++lost;
            ADD_FAILURE() << "the undos and the save waited for the next input";
            saveWindowShot (window, "input-waited-round-" + juce::String (round) + ".png");
            // A small move of the pointer brings out what waited, so that the next round starts as the others.
            runCommand ({ "xdotool", "mousemove_relative", "--", "1", "0" });
            runCommand ({ "xdotool", "mousemove_relative", "--", "-1", "0" });
            EXPECT_TRUE (waitUntil (saved, 10000));
        }
        EXPECT_EQ (savedRootChildren (file), children + clicks - undos);
    }
    std::printf ("the undos and the save of %d of %d rounds waited for the next input\n", lost, rounds);
    process->signal (SIGTERM);
    EXPECT_EQ (process->waitForExit(), 0);
}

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
