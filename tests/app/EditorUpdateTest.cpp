#include "document/Document.h"
#include "tests/app/EditorDocuments.h"
#include "tests/app/EditorInput.h"
#include "tests/app/EditorProcess.h"
#include "tests/app/FrameWatch.h"
#include "tests/updater/LoopbackHttps.h"
#include "tests/updater/ZipLayout.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

// The update command end to end: the editor (its test build, which trusts the loopback server's authority)
// checks the feed, offers the release, downloads and verifies it, installs it with the POSIX script, ends,
// and the new build starts in its place. And the user's work going on while a slow feed answers.

namespace kestrovane::testing
{
namespace
{
const juce::File testEditor { KESTROVANE_TEST_EDITOR };
const juce::File newBuildProgram { KESTROVANE_TEST_NEW_BUILD }; // the editor, or a stand-in under the sanitizers

// coreutils rather than JUCE's digest: under the sanitizers this program hashes a few MB/s, and the sanitizer
// build's editor is some 320 MB.
juce::String digestOf (const juce::File& file)
{
    juce::String output;
    if (runCommand ({ "sha256sum", "--", file.getFullPathName() }, &output) != 0)
        return {};
    return output.upToFirstOccurrenceOf (" ", false, false);
}

juce::String processExecutable (int pid)
{
    return juce::File ("/proc/" + juce::String (pid) + "/exe").getLinkedTarget().getFullPathName();
}

// The test build of the editor in a folder of its own, where an update would replace it.
juce::File installEditor (const UserHome& user)
{
    const auto installed = user.root.getChildFile ("installed");
    EXPECT_TRUE (installed.createDirectory());
    const auto executable = installed.getChildFile ("Kestrovane");
    EXPECT_TRUE (testEditor.copyFileTo (executable));
    EXPECT_EQ (::chmod (executable.getFullPathName().toRawUTF8(), 0755), 0);
    return executable;
}

// A successful check a moment ago, so that the automatic one at start-up stays quiet.
void checkedJustNow (const UserHome& user)
{
    const auto makerSettings = user.home().getChildFile (".config/Orvantle/Orvantle.settings");
    ASSERT_TRUE (makerSettings.getParentDirectory().createDirectory());
    ASSERT_TRUE (makerSettings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE "
                                                "name=\"kestrovane.linux.lastCheckTimeMs\" val=\"" +
                                                juce::String (juce::Time::currentTimeMillis()) +
                                                "\"/></PROPERTIES>\n"));
}

TEST (EditorUpdate, ChecksOffersDownloadsInstallsAndRestartsIntoTheNewBuild)
{
    LoopbackHttpsServer server;
    ASSERT_TRUE (server.isRunning());
    trustOnly ({}); // this process fetches nothing; the editor trusts the authority through its own seam

    UserHome user;
    const auto executable = installEditor (user);
    const auto installed = executable.getParentDirectory();

    // The new build, with bytes of its own at the end, so that it is told apart by its digest.
    juce::MemoryBlock program;
    ASSERT_TRUE (newBuildProgram.loadFileAsData (program));
    program.append ("\nnew build 0.2.0\n", 17);
    const std::string payload (static_cast<const char*> (program.getData()), program.getSize());
    const auto release = server.files().getChildFile ("Kestrovane-0.2.0.zip");
    ASSERT_TRUE (archiveOf (payload).writeTo (release));
    const auto newBuild = user.root.getChildFile ("new-build");
    ASSERT_TRUE (newBuild.replaceWithData (program.getData(), program.getSize()));
    const auto newDigest = digestOf (newBuild);
    ASSERT_TRUE (newDigest.isNotEmpty());

    const auto feed = server.files().getChildFile ("feed");
    ASSERT_TRUE (feed.getChildFile ("kestrovane").createDirectory());
    ASSERT_TRUE (feed.getChildFile ("kestrovane/update.json")
                     .replaceWithText (R"({ "product": "kestrovane", "kind": "app", "platforms": { "linux": {
                         "version": "0.2.0", "url": ")" +
                                       server.url ("/files/" + release.getFileName()) + R"(", "sha256": ")" +
                                       digestOf (release) + R"(", "size": )" + juce::String (release.getSize()) +
                                       " } } }"));

    // The automatic check at start-up stays quiet, so the command does the work.
    ASSERT_NO_FATAL_FAILURE (checkedJustNow (user));
    user.environment["KESTROVANE_UPDATE_FEED"] = server.url ("/files/feed");
    user.environment["KESTROVANE_TEST_AUTHORITY"] = server.authority().getFullPathName();

    EditorProcess editor (executable, {}, user, installed);
    const auto window = editor.findWindow ("Untitled - Kestrovane");
    ASSERT_TRUE (window.isNotEmpty());
    juce::Thread::sleep (1500);
    EXPECT_TRUE (windowsNamed ("Kestrovane update available").isEmpty());

    runCommand ({ "xdotool", "windowfocus", "--sync", window });
    runCommand ({ "xdotool", "key", "ctrl+shift+u" });
    ASSERT_TRUE (waitUntil ([] { return windowsNamed ("Kestrovane update available").size() == 1; }, 60000));
    juce::Thread::sleep (500);
    EXPECT_TRUE (saveWindowShot ("root", "editor-update-offer-light.png"));

    // Later, Install, Skip: Install is the middle one.
    const auto offer = windowsNamed ("Kestrovane update available")[0];
    const auto area = windowGeometry (offer);
    runCommand ({ "xdotool", "mousemove", "--window", offer, juce::String (area.getWidth() / 2),
                  juce::String (area.getHeight() - 28) });
    juce::Thread::sleep (300);
    runCommand ({ "xdotool", "click", "1" });

    // The editor installs and ends by itself; the script puts the new build in place and starts it. The
    // download and both digests take time in proportion to the program: the sanitizer build's editor fetches
    // at a few MB/s and hashes at under 10 MB/s, where the optimised one's is 10 MB.
    const auto installMs = 60000 + (int) (program.getSize() / 1000);
    // Meanwhile the window stays drawn until it goes: from one picture to the next only the status and the
    // look of the disabled controls change (some 3% of the window), never whole panels.
    EXPECT_TRUE (waitUntil ([] { return windowsNamed ("Kestrovane update available").isEmpty(); }));
    FrameWatch installing (editor.pid(), "Untitled - Kestrovane");
    EXPECT_TRUE (installing.untilGone (installMs));
    EXPECT_FALSE (installing.frames.empty());
    if (!installing.frames.empty())
    {
        EXPECT_TRUE (installing.frames.back().save ("editor-installing-last-light.png"));
    }
    for (size_t i = 1; i < installing.frames.size(); ++i)
    {
        const auto stray = strayShare (installing.frames[i], installing.frames[i - 1], 0xeeeeee);
        const auto lost = lostShare (installing.frames[i], installing.frames[i - 1], 0xeeeeee);
        EXPECT_LT (stray, 0.1) << "at " << installing.frames[i].ms << " ms";
        EXPECT_LT (lost, 0.01) << "at " << installing.frames[i].ms << " ms";
        if (stray >= 0.1 || lost >= 0.01)
        {
            installing.frames[i].save ("editor-installing-picture.png");
        }
    }
    EXPECT_EQ (editor.waitForExit (installMs), 0);
    EXPECT_TRUE (editor.xErrors().isEmpty())
        << "as it quit for the restart: " << editor.xErrors().joinIntoString ("\n");
    juce::String restarted;
    ASSERT_TRUE (waitUntil (
        [&] {
            for (const auto& id : windowsNamed ("Untitled - Kestrovane"))
                restarted = id;
            return restarted.isNotEmpty();
        },
        60000));
    juce::String pidText;
    runCommand ({ "xdotool", "getwindowpid", restarted }, &pidText);
    const auto newPid = pidText.trim().getIntValue();
    ASSERT_GT (newPid, 0);
    EXPECT_NE (newPid, editor.pid());
    EXPECT_EQ (processExecutable (newPid), executable.getFullPathName());
    EXPECT_EQ (digestOf (executable), newDigest);

    // The earlier build is kept beside the staging record of what happened.
    const auto staging = installed.findChildFiles (juce::File::findDirectories, false, ".kestrovane-update-*");
    ASSERT_EQ (staging.size(), 1);
    EXPECT_TRUE (staging[0].getChildFile ("result.txt").loadFileAsString().startsWith ("Installed."));
    EXPECT_EQ (digestOf (staging[0].getChildFile ("previous-Kestrovane")), digestOf (testEditor));

    // The new build ends as the editor does, on SIGTERM (the editor through its guard).
    ::kill (newPid, SIGTERM);
    EXPECT_TRUE (waitUntil ([&] { return ::kill (newPid, 0) != 0; }, 20000));
}
TEST (EditorUpdate, SaveWorksWhileTheManifestAndTheArchiveDrip)
{
    LoopbackHttpsServer server;
    ASSERT_TRUE (server.isRunning());
    trustOnly ({});
    UserHome user;
    const auto executable = installEditor (user);
    ASSERT_NO_FATAL_FAILURE (checkedJustNow (user));

    // Both drip a byte every 2 ms, some 400 a second: faster than a stall, and long enough (64 KiB, minutes) to
    // be still coming when they are let go (their gates) or the editor ends.
    const auto release = server.files().getChildFile ("Kestrovane-0.2.0.zip");
    ASSERT_TRUE (archiveOf (std::string (65536, 'k')).writeTo (release));
    const auto feed = server.files().getChildFile ("feed/kestrovane");
    ASSERT_TRUE (feed.createDirectory());
    ASSERT_TRUE (feed.getChildFile ("update.json")
                     .replaceWithText (R"({ "product": "kestrovane", "kind": "app", "padding": ")" +
                                       juce::String::repeatedString ("-", 65536) +
                                       R"(", "platforms": { "linux": { "version": "0.2.0", "url": ")" +
                                       server.url ("/gated/archive/2/" + release.getFileName()) + R"(", "sha256": ")" +
                                       digestOf (release) + R"(", "size": )" + juce::String (release.getSize()) +
                                       " } } }"));
    user.environment["KESTROVANE_UPDATE_FEED"] = server.url ("/gated/manifest/2/feed");
    user.environment["KESTROVANE_TEST_AUTHORITY"] = server.authority().getFullPathName();

    const auto document = user.root.getChildFile ("Plan.inflexion");
    ASSERT_TRUE (Document().save (document).wasOk());
    EditorProcess editor (executable, { document.getFullPathName() }, user, executable.getParentDirectory());
    const auto window = editor.findWindow ("Plan - Kestrovane");
    ASSERT_TRUE (window.isNotEmpty());
    EXPECT_TRUE (waitUntil ([&] { return windowGeometry (window).getWidth() == 1200; }, 15000));

    // An edit, then Save, which must write it while the download is still coming in.
    const auto editAndSave = [&] (const char* during, const std::function<void()>& edit) {
        SCOPED_TRACE (during);
        const auto before = savedRootChildren (document);
        edit();
        ASSERT_TRUE (waitUntil ([&] { return windowName (window) == "Plan * - Kestrovane"; }, 10000))
            << windowName (window);
        const auto asked = juce::Time::getMillisecondCounter();
        ASSERT_TRUE (focus (window));
        keys ({ "ctrl+s" });
        EXPECT_TRUE (waitUntil ([&] { return windowName (window) == "Plan - Kestrovane"; }, 5000))
            << "Save while " << during << ": " << windowName (window);
        // The file holds the edit once the title says saved: the save is done by then. (A file's time would
        // not tell, as JUCE reads it in whole seconds.)
        EXPECT_GT (savedRootChildren (document), before);
        std::cout << "Save while " << during << ": " << (juce::Time::getMillisecondCounter() - asked) << " ms"
                  << std::endl;
    };

    // The Inflexion tool first: the placements below are then clicks alone, which no command gates.
    ASSERT_TRUE (focus (window));
    keys ({ "ctrl+1" });
    const auto area = windowGeometry (window);
    const auto placeAt = [&] (int x) {
        const juce::Point<int> point { area.getWidth() / 2 - 150 + x, area.getHeight() / 2 + 20 };
        EXPECT_TRUE (pointTo (window, point + juce::Point<int> (-4, 0)));
        EXPECT_TRUE (pointTo (window, point));
        runCommand ({ "xdotool", "click", "1" });
    };

    keys ({ "ctrl+shift+u" });
    ASSERT_TRUE (waitUntil ([&] { return server.files().getChildFile ("manifest.started").exists(); }, 10000));
    editAndSave ("the manifest drips", [&] { placeAt (0); });
    ASSERT_TRUE (server.files().getChildFile ("manifest").create());

    const auto offer = waitForWindowNamed ("Kestrovane update available", 20000);
    ASSERT_TRUE (offer.isNotEmpty());
    ASSERT_TRUE (focus (offer));
    clickButton (offer, 0); // Later, Install, Skip: Install is the middle one
    ASSERT_TRUE (waitUntil ([&] { return server.files().getChildFile ("archive.started").exists(); }, 10000));
    // JUCE drops a click that comes while the closed offer still holds the editor's modal state: the
    // placement is clicked again until the edit shows.
    ASSERT_TRUE (noWindowNamed ("Kestrovane update available"));
    editAndSave ("the archive drips", [&] {
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            placeAt (150);
            if (waitUntil ([&] { return windowName (window) == "Plan * - Kestrovane"; }, 3000))
                break;
        }
    });

    // Ending the editor ends the download, and nothing of it stays beside the program.
    editor.signal (SIGTERM);
    EXPECT_EQ (editor.waitForExit (10000), 0);
    EXPECT_TRUE (executable.getParentDirectory()
                     .findChildFiles (juce::File::findDirectories, false, ".kestrovane-update-*")
                     .isEmpty());
}
} // namespace
} // namespace kestrovane::testing
