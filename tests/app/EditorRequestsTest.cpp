/*
 * Puts running editors into states that hold them up, such as an open box, a stopped process or a
 * silent connection, and checks that a request made meanwhile is carried out, kept or refused as
 * expected. The fixture starts an editor and hands back its process and window id. A test then
 * makes its request by signal, window close or a further launch, and reads the result from titles,
 * exit codes and printed output. Launches in one test meet because they share the same user, so
 * changes to that user's environment must come before the first launch.
 */
#include "document/Document.h"
#include "tests/app/EditorInput.h"
#include "tests/app/EditorProcess.h"
#include "tests/support/SilentTcpServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Requests made of the editor's executable while something holds it, and launches that must report only what
// happened: the editor started as a user starts it, boxes opened and answered with xdotool, and the windows,
// exit codes, printed lines and files checked from outside.

namespace kestrovane::testing
{
namespace
{
const juce::File editor { KESTROVANE_EDITOR };
// An edit turns this into "Untitled * - Kestrovane", so an exact match also shows that nothing is
// unsaved.
const juce::String untitled = "Untitled - Kestrovane";
// Compared with what a launch prints, so it must match the editor's wording. If the two drift
// apart, the check that this line is absent would still pass; only the check that it is present
// would fail.
const juce::String notTaken = "Kestrovane is already running but did not take the command line.";

// The title without unsaved changes: "Handed.inflexion" gives "Handed - Kestrovane".
juce::String titleFor (const juce::File& document)
{
    return document.getFileNameWithoutExtension() + " - Kestrovane";
}

// A failed save is recorded as a test failure, but the path is still returned and the test goes
// on.
juce::File writeEmptyDocument (const juce::File& file)
{
    EXPECT_TRUE (Document().save (file).wasOk());
    return file;
}

struct EditorRequests : EditorUserTest
{
    // The editor on an untitled workspace, its window in place; edited: with an inflexion placed.
    std::unique_ptr<EditorProcess> startEditor (juce::String& window, bool edited)
    {
        // Held by pointer because an EditorProcess can be neither copied nor moved: it owns a
        // thread and declares its own destructor. The checks below are EXPECT, as gtest's ASSERT
        // macros need a function returning void; a caller can therefore receive an empty window
        // id.
        auto process = std::make_unique<EditorProcess> (editor, juce::StringArray(), user);
        window = process->findWindow (untitled);
        EXPECT_TRUE (window.isNotEmpty());
        // The window is first shown small in a corner, then moved and sized.
        EXPECT_TRUE (waitUntil ([&] { return windowGeometry (window).getWidth() == 1200; }, 15000));
        if (edited)
        {
            placeInflexion (window);
            // The asterisk shows that the edit has reached the document. Tests that wait for the
            // unsaved-changes question depend on it, since a quit with nothing unsaved does not
            // ask.
            EXPECT_TRUE (waitUntil ([&] { return windowName (window) == "Untitled * - Kestrovane"; }, 10000))
                << windowName (window);
        }
        return process;
    }

    // Answers the unsaved-changes question with Discard once it shows.
    static void discardWhenAsked()
    {
        // A failed ASSERT leaves only this helper, not the test that called it, so the test
        // continues with the failure recorded.
        const auto box = waitForWindowNamed ("Save this workspace?");
        ASSERT_TRUE (box.isNotEmpty());
        ASSERT_TRUE (focus (box));
        clickButton (box, 0);
        EXPECT_TRUE (noWindowNamed ("Save this workspace?"));
    }

    // Closes a box or dialog with Escape; a request it held may open another of the same name at once.
    static void escape (const juce::String& title)
    {
        const auto box = waitForWindowNamed (title);
        ASSERT_TRUE (box.isNotEmpty());
        ASSERT_TRUE (focus (box));
        keys ({ "Escape" });
        // Waits for this window id to go, not for the title to disappear: a following box with the
        // same title would keep the list from ever being empty.
        EXPECT_TRUE (waitUntil ([&] { return !windowsNamed (title).contains (box); }, 10000));
    }
};

TEST_F (EditorRequests, TheFirstSaveOnAnAccountWithoutADocumentsFolderSavesAFile)
{
    // The case under test: with a Documents folder present, the save below would no longer show
    // what happens without one.
    ASSERT_FALSE (user.home().getChildFile ("Documents").exists());
    juce::String window;
    auto process = startEditor (window, true);
    const auto dialog = openDialog (window, "ctrl+s", "Save workspace");
    ASSERT_TRUE (dialog.isNotEmpty());
    ASSERT_TRUE (focus (dialog));
    // The dialog opens on the home folder, with the proposed name in its file box.
    EXPECT_TRUE (waitUntil ([&] { return saveWindowShot (dialog, "editor-first-save-no-documents.png"); }));
    keys ({ "Return" });
    // The file is saved as "Untitled.inflexion", so its title equals that of an unsaved workspace.
    // Only the lost asterisk shows here; loading the file below proves where it went.
    EXPECT_TRUE (waitUntil ([&] { return windowName (window) == untitled; }, 10000)) << windowName (window);
    const auto saved = user.home().getChildFile ("Untitled.inflexion");
    Document d;
    EXPECT_TRUE (d.load (saved).wasOk());
    // The one child is the inflexion placed by startEditor, so the edit itself was written and not
    // just an empty document.
    EXPECT_EQ (d.findNode (d.state.rootId)->children.size(), 1u);
    // Titles are matched by prefix: the editor's own "Untitled - Kestrovane" does not count, a box
    // titled "Kestrovane" does.
    EXPECT_TRUE (windowsNamed ("Kestrovane").isEmpty()) << "a warning box is open";
    process->signal (SIGTERM);
    EXPECT_EQ (process->waitForExit(), 0);
}

TEST_F (EditorRequests, ADocumentHandedOverWhileABoxIsOpenOpensOnceItCloses)
{
    const auto file = writeEmptyDocument (documents.getChildFile ("Handed.inflexion"));
    struct Case
    {
        // The edited flag decides two things: whether the editor starts with an unsaved inflexion,
        // and whether the unsaved-changes question is expected once the box has closed.
        const char* name;
        bool edited;
        std::function<void (const juce::String& window)> openBox;
        const char* box;
    };
    const Case cases[] = {
        { "the unsaved-changes question of New workspace", true,
          [] (const juce::String& w) {
              focus (w);
              keys ({ "ctrl+n" });
          },
          "Save this workspace?" },
        { "the Open dialog", false,
          [] (const juce::String& w) { openDialog (w, "ctrl+o", "Open inflexion as workspace"); },
          "Open inflexion as workspace" },
        { "the Save dialog", true, [] (const juce::String& w) { openDialog (w, "ctrl+shift+s", "Save workspace"); },
          "Save workspace" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::String window;
        auto first = startEditor (window, c.edited);
        c.openBox (window);
        ASSERT_TRUE (waitForWindowNamed (c.box).isNotEmpty());

        EditorProcess second (editor, { file.getFullPathName() }, user);
        // The launch ends with 0 while the box is still open, so this code means the document was
        // accepted, not that it is already shown.
        EXPECT_EQ (second.waitForExit(), 0);
        EXPECT_FALSE (second.output().contains (notTaken));
        // Kept, not opened behind the box.
        EXPECT_FALSE (waitUntil ([&] { return windowName (window) == titleFor (file); }, 500));

        // In the first case this cancels the question of New workspace, and the kept document then
        // raises a question with the same title, which discardWhenAsked answers.
        escape (c.box);
        // Through the unsaved-changes question, as any open.
        if (c.edited)
            discardWhenAsked();
        EXPECT_TRUE (waitUntil ([&] { return windowName (window) == titleFor (file); }, 10000)) << windowName (window);
        EXPECT_TRUE (first->isRunning());
        first->signal (SIGTERM);
        EXPECT_EQ (first->waitForExit(), 0);
    }
}

TEST_F (EditorRequests, AQuitAskedForWhileADialogIsOpenIsCarriedOutOnceItCloses)
{
    // Each request receives both the process and the window, because signals go to the one and the
    // close request to the other.
    const std::pair<const char*, std::function<void (EditorProcess&, const juce::String&)>> requests[] = {
        { "close button", [] (EditorProcess&, const juce::String& w) { EXPECT_TRUE (requestClose (w)); } },
        { "SIGTERM", [] (EditorProcess& p, const juce::String&) { p.signal (SIGTERM); } },
        { "SIGINT", [] (EditorProcess& p, const juce::String&) { p.signal (SIGINT); } },
    };
    for (const auto& [name, request] : requests)
    {
        SCOPED_TRACE (name);
        juce::String window;
        // Started without an edit, so the quit has no question to ask and can end the editor
        // directly after Escape.
        auto process = startEditor (window, false);
        ASSERT_TRUE (openDialog (window, "ctrl+o", "Open inflexion as workspace").isNotEmpty());
        request (*process, window);
        // An inverted wait: it passes only if the process is seen running at each check for 500
        // ms.
        EXPECT_FALSE (waitUntil ([&] { return !process->isRunning(); }, 500));
        escape ("Open inflexion as workspace");
        // No second request is sent, so the exit must come from the one made while the dialog was
        // open.
        EXPECT_EQ (process->waitForExit(), 0);
    }
}

TEST_F (EditorRequests, ALaunchDuringAQuitIsNotTakenAndBecomesTheNextEditor)
{
    const auto file = writeEmptyDocument (documents.getChildFile ("Next.inflexion"));
    juce::String window;
    // The edit makes the close request ask its question, which keeps the quit pending while the
    // second launch arrives.
    auto first = startEditor (window, true);
    ASSERT_TRUE (requestClose (window));
    ASSERT_TRUE (waitForWindowNamed ("Save this workspace?").isNotEmpty());

    // Taken now, its document would be lost when the editor ends: the launch waits for the next editor.
    EditorProcess second (editor, { file.getFullPathName() }, user);
    EXPECT_FALSE (waitUntil ([&] { return !second.isRunning(); }, 500));
    discardWhenAsked();
    EXPECT_EQ (first->waitForExit(), 0);
    // The search goes by process id, so this window belongs to the second launch itself and not to
    // the first editor.
    EXPECT_TRUE (second.findWindow (titleFor (file)).isNotEmpty());
    EXPECT_TRUE (second.isRunning());
    second.signal (SIGTERM);
    EXPECT_EQ (second.waitForExit(), 0);
}

TEST_F (EditorRequests, ALaunchThatGaveUpIsNeverActedOn)
{
    const auto file = writeEmptyDocument (documents.getChildFile ("Late.inflexion"));
    juce::String window;
    auto first = startEditor (window, false);
    // Stopped, the first editor still exists but can answer nothing, which leaves the second
    // launch waiting until it gives up.
    first->signal (SIGSTOP);
    EditorProcess second (editor, { file.getFullPathName() }, user);
    // waitForExit gives -1 when its time runs out, so 1 is the launch's own exit code.
    EXPECT_EQ (second.waitForExit(), 1);
    EXPECT_TRUE (second.output().contains (notTaken)) << second.output();
    // Also needed for the end of the test: a stopped process does not act on SIGTERM until it is
    // continued.
    first->signal (SIGCONT);
    // Given time to act on what is queued, the editor keeps what it shows.
    EXPECT_FALSE (waitUntil ([&] { return windowName (window) == titleFor (file); }, 2000));
    EXPECT_EQ (windowName (window), untitled);
    first->signal (SIGTERM);
    EXPECT_EQ (first->waitForExit(), 0);
}

TEST_F (EditorRequests, SilentClientsOfTheSocketHoldBackNeitherALaunchNorTheQuit)
{
    const auto file = writeEmptyDocument (documents.getChildFile ("Busy.inflexion"));
    juce::String window;
    // The control: how long the quit takes with no client.
    {
        // Scoped so that this editor is gone before the next starts; a launch beside it would be
        // handed over instead. The times are printed for comparison and not checked.
        auto alone = startEditor (window, false);
        const auto asked = juce::Time::getMillisecondCounter();
        alone->signal (SIGTERM);
        EXPECT_EQ (alone->waitForExit(), 0);
        std::cout << "with no client: SIGTERM to exit " << (juce::Time::getMillisecondCounter() - asked) << " ms"
                  << std::endl;
    }
    auto first = startEditor (window, false);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strcpy (address.sun_path,
                 user.runtime().getChildFile ("kestrovane/Kestrovane.socket").getFullPathName().toRawUTF8());
    std::vector<int> silent;
    for (int i = 0; i < 8; ++i)
    {
        // SOCK_CLOEXEC keeps these connections out of the programs the test starts afterwards. The
        // clients connect and then send nothing.
        silent.push_back (::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        EXPECT_EQ (::connect (silent.back(), (sockaddr*) &address, sizeof (address)), 0);
    }

    const auto launched = juce::Time::getMillisecondCounter();
    EditorProcess second (editor, { file.getFullPathName() }, user);
    EXPECT_EQ (second.waitForExit(), 0);
    EXPECT_TRUE (waitUntil ([&] { return windowName (window) == titleFor (file); }, 10000)) << windowName (window);
    const auto taken = juce::Time::getMillisecondCounter();

    first->signal (SIGTERM);
    EXPECT_EQ (first->waitForExit(), 0);
    const auto ended = juce::Time::getMillisecondCounter();
    std::cout << "with 8 silent clients: launch to opened " << (taken - launched) << " ms, SIGTERM to exit "
              << (ended - taken) << " ms" << std::endl;
    // Closed only after the editor has ended, so the launch and the quit both ran with all eight
    // connections open.
    for (const auto fd : silent)
        ::close (fd);
}

TEST_F (EditorRequests, ARuntimeFolderTooLongForASocketStillKeepsOneEditor)
{
    // The name alone takes 100 characters, and "/kestrovane/Kestrovane.socket" adds 29. With the
    // folders above it, the path exceeds the 108 bytes that a Unix socket address holds on Linux.
    const auto runtime = user.root.getChildFile (juce::String::repeatedString ("r", 100));
    ASSERT_TRUE (runtime.createDirectory());
    ASSERT_EQ (::chmod (runtime.getFullPathName().toRawUTF8(), 0700), 0);
    user.environment["XDG_RUNTIME_DIR"] = runtime.getFullPathName();
    const auto file = writeEmptyDocument (documents.getChildFile ("Long.inflexion"));

    juce::String window;
    auto first = startEditor (window, false);
    EditorProcess second (editor, { file.getFullPathName() }, user);
    EXPECT_EQ (second.waitForExit(), 0);
    EXPECT_TRUE (waitUntil ([&] { return windowName (window) == titleFor (file); }, 10000)) << windowName (window);
    // Rules out a box titled "Kestrovane" as well as a second editor left on an untitled
    // workspace.
    EXPECT_EQ (windowsNamed ("Kestrovane").size() + windowsNamed ("Untitled").size(), 0);
    EXPECT_EQ (windowsNamed ("Long - Kestrovane").size(), 1);
    first->signal (SIGTERM);
    EXPECT_EQ (first->waitForExit(), 0);
    // The short folder the editors met in, named as the editor names it.
    juce::File ("/tmp")
        .getChildFile ("kestrovane-" + juce::String ((juce::int64)::geteuid()) + "-" +
                       juce::String::toHexString (runtime.getChildFile ("kestrovane").getFullPathName().hashCode64()))
        .deleteRecursively();
}

TEST_F (EditorRequests, AHangingUpdateCheckHoldsBackNeitherEditsNorSaveNorQuit)
{
    SilentTcpServer feed;
    ASSERT_TRUE (feed.isListening());
    user.environment["KESTROVANE_UPDATE_FEED"] = feed.url();
    // Started here and not through startEditor, so that the time can be taken as soon as the
    // window is found.
    auto process = std::make_unique<EditorProcess> (editor, juce::StringArray(), user);
    const auto window = process->findWindow (untitled);
    ASSERT_TRUE (window.isNotEmpty());
    const auto shown = juce::Time::getMillisecondCounter();
    // Makes sure the check is under way before the edit; otherwise the steps below could finish
    // without ever meeting it.
    ASSERT_TRUE (waitUntil ([&] { return feed.connections() > 0; }, 10000));
    EXPECT_TRUE (waitUntil ([&] { return windowGeometry (window).getWidth() == 1200; }, 15000));

    // The check would take its whole connection timeout, far more than this wait allows.
    placeInflexion (window);
    EXPECT_TRUE (waitUntil ([&] { return windowName (window) == "Untitled * - Kestrovane"; }, 3000))
        << windowName (window);
    const auto edited = juce::Time::getMillisecondCounter();
    // Opening the dialog shows that saving still responds. Escape leaves the edit unsaved, so the
    // quit below has something to ask about.
    ASSERT_TRUE (openDialog (window, "ctrl+s", "Save workspace").isNotEmpty());
    escape ("Save workspace");

    // The quit asks about the edit and ends the editor, cancelling the check.
    ASSERT_TRUE (requestClose (window));
    discardWhenAsked();
    const auto discarded = juce::Time::getMillisecondCounter();
    // The 3 s limit is the actual check: an editor still running by then gives -1.
    EXPECT_EQ (process->waitForExit (3000), 0);
    // After a missed limit this waits on, so that the printed time covers the late exit too.
    process->waitForExit();
    const auto ended = juce::Time::getMillisecondCounter();
    std::cout << "with a hanging feed: window to first edit " << (edited - shown) << " ms, Discard to exit "
              << (ended - discarded) << " ms" << std::endl;
}
} // namespace
} // namespace kestrovane::testing
