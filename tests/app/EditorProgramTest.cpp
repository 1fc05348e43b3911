#include "document/Document.h"
#include "tests/app/EditorProcess.h"

#include <gtest/gtest.h>

#include <csignal>

// The editor's executable started as a user starts it, on an X server of its own, and looked at from outside:
// window titles, what is on screen, process lifetimes.

namespace kestrovane::testing
{
namespace
{
const juce::File editor { KESTROVANE_EDITOR };

juce::String titleFor (const juce::File& document)
{
    return document.getFileNameWithoutExtension() + " - Kestrovane";
}

// A document with an axis, an edge and an inflexion holding two of its own, written to a file.
juce::File writeNestedDocument (const juce::File& file)
{
    Document d;
    const auto name = [&] (const char* text) {
        auto p = d.getSelectedProperties();
        p.name = text;
        d.setSelectedProperties (p);
    };
    const auto axis = d.addAxis ({ 1.0, 0.0, 0.0 });
    name ("Warmth");
    const auto harbour = d.addInflexion ({ -4.0, 2.0, 0.0 }, {}, 0.0);
    d.setInflexionRadius (harbour, 3.0);
    name ("Harbour");
    const auto tide = d.addInflexion (d.findAxis (axis)->pointAt (0.6), axis, 0.6);
    EXPECT_TRUE (tide.isNotEmpty());
    d.setInflexionRadius (tide, 1.2);
    name ("Tide");
    EXPECT_TRUE (d.addEdge (harbour, tide).isNotEmpty());
    name ("Feeds");
    d.setWorkspace (harbour);
    d.addInflexion ({ 4.0, 3.0, 0.0 }, {}, 0.0);
    d.setInflexionRadius (d.selection.id, 3.0);
    name ("Inner");
    d.addInflexion ({ -4.0, -3.0, 0.0 }, {}, 0.0);
    d.setInflexionRadius (d.selection.id, 2.0);
    d.leaveWorkspace();
    d.select ({});
    EXPECT_TRUE (d.save (file).wasOk());
    return file;
}

// A click as a person makes it: the pointer arrives, then the button goes down and up.
void clickAt (const juce::String& window, int x, int y)
{
    runCommand ({ "xdotool", "mousemove", "--window", window, juce::String (x), juce::String (y) });
    juce::Thread::sleep (300);
    runCommand ({ "xdotool", "click", "1" });
    juce::Thread::sleep (300);
}

struct EditorProgram : ::testing::Test
{
    UserHome user;
    juce::File documents = user.root.getChildFile ("documents");

    void SetUp() override { documents.createDirectory(); }

    // The title once it has settled on what the editor shows after start-up.
    static juce::String settledTitle (const juce::String& window)
    {
        juce::Thread::sleep (1500);
        return windowName (window);
    }
};

TEST_F (EditorProgram, OpensOnlyTheAbsoluteDocumentPathOfItsCommandLine)
{
    const auto file = writeNestedDocument (documents.getChildFile ("Harbour plan.inflexion"));
    const auto plain = writeNestedDocument (documents.getChildFile ("plain.inflexion"));
    documents.getChildFile ("folder.inflexion").createDirectory();
    writeNestedDocument (user.home().getChildFile ("home.inflexion"));

    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        juce::String title;
    };
    const Case cases[] = {
        { "absolute path with a space", { file.getFullPathName() }, titleFor (file) },
        // Started in the folder that holds them, as a shell passes them: relative, so not taken.
        { "relative path", { "plain.inflexion" }, "Untitled - Kestrovane" },
        { "relative paths, one with a space",
          { "gone.inflexion", "./Harbour plan.inflexion" },
          "Untitled - Kestrovane" },
        { "folder", { documents.getChildFile ("folder.inflexion").getFullPathName() }, "Untitled - Kestrovane" },
        { "missing file", { documents.getChildFile ("missing.inflexion").getFullPathName() }, "Untitled - Kestrovane" },
        { "an option, then a document", { "--open", plain.getFullPathName() }, titleFor (plain) },
        // As a shell passes a quoted "~/...": the "~" is not the home folder then.
        { "a literal ~", { "~/home.inflexion" }, "Untitled - Kestrovane" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorProcess process (editor, c.arguments, user, documents);
        // Found by its title, searched afresh each time: the first window seen may not be the one that stays.
        const auto window = process.findWindow (c.title);
        ASSERT_TRUE (window.isNotEmpty());
        EXPECT_EQ (settledTitle (window), c.title);

        // A termination request with nothing unsaved ends it at once, through the same guard as the close button.
        process.signal (SIGTERM);
        EXPECT_EQ (process.waitForExit(), 0);
    }
}

TEST_F (EditorProgram, ASecondLaunchHandsItsDocumentToTheFirstAndEnds)
{
    const auto file = writeNestedDocument (documents.getChildFile ("second.inflexion"));
    EditorProcess first (editor, {}, user);
    const auto window = first.findWindow ("Untitled");
    ASSERT_TRUE (window.isNotEmpty());

    EditorProcess second (editor, { file.getFullPathName() }, user);
    EXPECT_EQ (second.waitForExit(), 0);
    EXPECT_TRUE (waitUntil ([&] { return windowName (window) == titleFor (file); }, 10000)) << windowName (window);
    EXPECT_TRUE (first.isRunning());
    EXPECT_EQ (windowsNamed ("second - Kestrovane").size(), 1);

    // A minimised window comes back for a later launch (no window manager here: the window is taken off the
    // screen and marked hidden, as one would do).
    ASSERT_EQ (runCommand ({ "xdotool", "windowunmap", "--sync", window }), 0);
    ASSERT_EQ (runCommand ({ "xprop", "-id", window, "-f", "_NET_WM_STATE", "32a", "-set", "_NET_WM_STATE",
                             "_NET_WM_STATE_HIDDEN" }),
               0);
    ASSERT_FALSE (isViewable (window));
    EditorProcess third (editor, {}, user);
    EXPECT_EQ (third.waitForExit(), 0);
    EXPECT_TRUE (waitUntil ([&] { return isViewable (window); }, 10000));
    EXPECT_EQ (windowName (window), titleFor (file));

    // Once the first has ended, even killed, the next launch is an editor of its own.
    first.signal (SIGKILL);
    first.waitForExit();
    EditorProcess fourth (editor, {}, user);
    EXPECT_TRUE (fourth.findWindow ("Untitled").isNotEmpty());
    fourth.signal (SIGTERM);
    EXPECT_EQ (fourth.waitForExit(), 0);
}

// The recent list the editor keeps in its settings, most recent first.
juce::StringArray recentDocuments (const UserHome& user)
{
    const auto xml = juce::XmlDocument::parse (user.home().getChildFile (".config/Kestrovane/Kestrovane.settings"));
    if (xml == nullptr)
        return {};
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == "recentDocuments")
            return juce::StringArray::fromLines (value->getStringAttribute ("val"));
    return {};
}

// A relative path handed over is ignored, in the folder of either launch; the absolute path of the launch after
// it, handed over the same way, is what the running editor opens.
TEST_F (EditorProgram, ASecondLaunchsRelativePathIsIgnored)
{
    // The same name in the running editor's folder and in the second launch's.
    writeNestedDocument (user.root.getChildFile ("Relative.inflexion"));
    writeNestedDocument (documents.getChildFile ("Relative.inflexion"));
    const auto file = writeNestedDocument (documents.getChildFile ("Absolute.inflexion"));
    EditorProcess first (editor, {}, user);
    const auto window = first.findWindow ("Untitled");
    ASSERT_TRUE (window.isNotEmpty());

    EditorProcess second (editor, { "Relative.inflexion" }, user, documents);
    EXPECT_EQ (second.waitForExit(), 0);
    EditorProcess third (editor, { file.getFullPathName() }, user, documents);
    EXPECT_EQ (third.waitForExit(), 0);
    EXPECT_TRUE (waitUntil ([&] { return windowName (window) == titleFor (file); }, 10000)) << windowName (window);
    EXPECT_TRUE (waitUntil ([&] { return !recentDocuments (user).isEmpty(); }, 10000));
    EXPECT_EQ (recentDocuments (user).joinIntoString ("\n"), file.getFullPathName());

    first.signal (SIGTERM);
    EXPECT_EQ (first.waitForExit(), 0);
}

TEST_F (EditorProgram, InterruptInItsTerminalAsksAboutUnsavedChanges)
{
    EditorProcess process (editor, {}, user, {}, true);
    const auto window = process.findWindow ("Untitled");
    ASSERT_TRUE (window.isNotEmpty());

    // An edit: the workspace renamed in the inspector's name field, confirmed with Return.
    juce::Thread::sleep (1500);
    clickAt (window, 1050, 116);
    runCommand ({ "xdotool", "key", "--delay", "40", "End", "B", "a", "y", "Return" });
    ASSERT_TRUE (waitUntil ([&] { return windowName (window) == "Untitled * - Kestrovane"; }, 10000))
        << windowName (window);

    process.typeInTerminal ("\x03");
    ASSERT_TRUE (waitUntil ([] { return windowsNamed ("Save this workspace?").size() == 1; }, 30000));
    juce::Thread::sleep (500);
    EXPECT_TRUE (process.isRunning());
    const auto box = windowsNamed ("Save this workspace?")[0];
    EXPECT_TRUE (saveWindowShot ("root", "editor-interrupt-question-light.png"));

    // Escape is Cancel: the editor goes on with its changes.
    runCommand ({ "xdotool", "windowfocus", "--sync", box });
    runCommand ({ "xdotool", "key", "Escape" });
    EXPECT_TRUE (waitUntil ([] { return windowsNamed ("Save this workspace?").isEmpty(); }, 10000));
    juce::Thread::sleep (500);
    EXPECT_TRUE (process.isRunning());
    EXPECT_EQ (windowName (window), "Untitled * - Kestrovane");

    // A second interrupt while the question is open changes nothing; Discard then ends the editor.
    process.signal (SIGTERM);
    ASSERT_TRUE (waitUntil ([] { return windowsNamed ("Save this workspace?").size() == 1; }, 30000));
    process.typeInTerminal ("\x03");
    juce::Thread::sleep (500);
    EXPECT_EQ (windowsNamed ("Save this workspace?").size(), 1);
    const auto second = windowsNamed ("Save this workspace?")[0];
    const auto area = windowGeometry (second);
    clickAt (second, area.getWidth() / 2, area.getHeight() - 28);
    EXPECT_EQ (process.waitForExit(), 0);
}

TEST_F (EditorProgram, ScreenshotsOfANestedDocument)
{
    const auto file = writeNestedDocument (documents.getChildFile ("Nested.inflexion"));
    EditorProcess process (editor, { file.getFullPathName() }, user);
    const auto window = process.findWindow (titleFor (file));
    ASSERT_TRUE (window.isNotEmpty());
    EXPECT_EQ (windowGeometry (window).getWidth(), 1200);
    EXPECT_EQ (windowGeometry (window).getHeight(), 800);
    juce::Thread::sleep (1500);
    EXPECT_TRUE (saveWindowShot (window, "editor-nested-light.png"));

    // The appearance key works at once, before anything in the window was clicked.
    runCommand ({ "xdotool", "windowfocus", "--sync", window });
    runCommand ({ "xdotool", "key", "ctrl+alt+2" });
    juce::Thread::sleep (1500);
    EXPECT_TRUE (saveWindowShot (window, "editor-nested-dark.png"));

    runCommand ({ "xdotool", "key", "alt+w" });
    juce::Thread::sleep (800);
    EXPECT_TRUE (saveWindowShot (window, "editor-menu-dark.png"));
    runCommand ({ "xdotool", "key", "Escape", "ctrl+alt+1", "alt+w" });
    juce::Thread::sleep (1200);
    EXPECT_TRUE (saveWindowShot (window, "editor-menu-light.png"));

    process.signal (SIGTERM);
    EXPECT_EQ (process.waitForExit(), 0);
}
// The window's pixels once two grabs in a row show the same: drawing has settled.
juce::MemoryBlock settledPixels (const juce::String& window, const juce::String& fileName)
{
    juce::MemoryBlock last, now;
    waitUntil (
        [&] {
            now.reset();
            if (!saveWindowShot (window, fileName) || !testOutputFolder().getChildFile (fileName).loadFileAsData (now))
                return false;
            const auto same = now == last;
            last = now;
            return same;
        },
        15000);
    return now;
}

TEST_F (EditorProgram, AnUnwritableSettingsFileIsReportedWhileTheLabelsStillToggle)
{
    // A folder where the settings file belongs: tests run as root, for whom no file is unwritable.
    ASSERT_TRUE (user.home().getChildFile (".config/Kestrovane/Kestrovane.settings").createDirectory());
    const auto file = writeNestedDocument (documents.getChildFile ("Labels.inflexion"));
    EditorProcess process (editor, { file.getFullPathName() }, user);
    const auto window = process.findWindow (titleFor (file));
    ASSERT_TRUE (window.isNotEmpty());
    ASSERT_TRUE (waitUntil ([&] { return windowGeometry (window).getWidth() == 1200; }, 10000));
    // Each failed write is reported in a box of the editor's own, answered with Return.
    const auto answerBox = [&] (const juce::String& shot) {
        juce::String box;
        // The first box comes as the document opens, which under load can take most of a minute.
        EXPECT_TRUE (waitUntil (
            [&] {
                for (const auto& w : windowsNamed ("Kestrovane"))
                    if (windowName (w) == "Kestrovane")
                        box = w;
                return box.isNotEmpty();
            },
            60000));
        if (box.isEmpty())
            return;
        settledPixels ("root", shot);
        runCommand ({ "xdotool", "windowfocus", "--sync", box });
        runCommand ({ "xdotool", "key", "Return" });
        EXPECT_TRUE (waitUntil ([&] { return !isViewable (box); }));
    };
    // Opening the document writes the recent list.
    answerBox ("editor-settings-unwritable-recent.png");
    const auto before = settledPixels (window, "editor-labels-before.png");

    // View > Axis labels, the last of the menu's three rows.
    juce::String menu;
    const auto menuOpened = [&] {
        juce::String ids;
        runCommand ({ "xdotool", "search", "--onlyvisible", "--pid", juce::String (process.pid()) }, &ids);
        for (const auto& id : juce::StringArray::fromLines (ids.trim()))
            if (id.trim().isNotEmpty() && id.trim() != window && isViewable (id.trim()))
                menu = id.trim();
        return menu.isNotEmpty();
    };
    // Under load a click can land before the window takes the pointer: it is given again if no menu opens.
    for (int attempt = 0; attempt < 3 && menu.isEmpty(); ++attempt)
    {
        runCommand ({ "xdotool", "windowfocus", "--sync", window });
        clickAt (window, 232, 11); // "View" in the menu bar
        waitUntil (menuOpened, 5000);
    }
    ASSERT_TRUE (menu.isNotEmpty());
    const auto rows = windowGeometry (menu);
    clickAt (menu, rows.getWidth() / 2, rows.getHeight() * 5 / 6);
    answerBox ("editor-settings-unwritable-labels.png");

    // The axis ends now carry their name and signs.
    EXPECT_NE (settledPixels (window, "editor-labels-after.png"), before);
    EXPECT_FALSE (user.home().getChildFile (".config/Kestrovane/Kestrovane.settings").existsAsFile());
    process.signal (SIGTERM);
    EXPECT_EQ (process.waitForExit(), 0);
}
} // namespace
} // namespace kestrovane::testing
