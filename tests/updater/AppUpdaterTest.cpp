/*
 * Drives an AppUpdater from its check to the restart against a loopback HTTPS server, with a shell
 * script as the installed program and a sleeping process as the editor. The fixture publishes a
 * zip and a manifest, starts the updater and records its boxes and status texts; a test answers a
 * box and runs the message loop until the next state shows. The manifest has to be in place before
 * the loop runs, because a due automatic check begins by itself. The server and the publishing
 * counter are shared by the suite, while settings, folders, process and updater are renewed for
 * each test.
 */
#include "updater/AppUpdater.h"

#include "kit/MakerSettings.h"
#include "tests/support/MessagePump.h"
#include "tests/updater/LoopbackHttps.h"
#include "tests/updater/ScopedVariable.h"
#include "tests/updater/ScratchMount.h"
#include "tests/updater/SettingsHome.h"
#include "tests/updater/ZipLayout.h"
#include "updater/InstallScriptPlatform.h"

#include <juce_cryptography/juce_cryptography.h>

#include <thread>

using kestrovane::AppUpdater;
using kestrovane::UpdateBox;
using kestrovane::testing::LoopbackHttpsServer;
using kestrovane::testing::pumpMessages;
using kestrovane::testing::pumpUntil;
using kestrovane::testing::ScopedVariable;

namespace
{
const juce::String offerTitle = "Kestrovane update available";
const juce::String offerText =
    "Kestrovane 0.2.0 is available. Install and restart? Your current application will be kept as a recovery backup.";
const juce::String checking = "Checking for Kestrovane updates...";
// One text covers a malformed checksum, an artifact that is not HTTPS and a size over the limit,
// so those cases below expect the same message.
const juce::String releaseRule =
    "The release must provide an HTTPS artifact and a valid SHA-256 checksum within the size limit.";

juce::String setting (const juce::String& suffix)
{
    return MakerSettings::read()->getValue ("kestrovane.linux." + suffix);
}

// A failed assertion in here returns from this helper only: the test is marked as failed, but its
// next line still runs.
void writeSetting (const juce::String& suffix, const juce::String& value)
{
    ASSERT_TRUE (
        MakerSettings::update ([&] (juce::PropertySet& file) { file.setValue ("kestrovane.linux." + suffix, value); }));
}

// Takes strings, so that an expected list can mix constants with {}, which stands for the empty
// text that clears the status line.
juce::StringArray texts (std::initializer_list<juce::String> items)
{
    juce::StringArray array;
    for (const auto& item : items)
        array.add (item);
    return array;
}

// Keeps the callback beside its box, so a test can look at the updater while the question is still
// open and answer later. The number given to the callback is an index into the box's buttons: for
// an offer 0 is Later, 1 Install and 2 Skip.
struct Asked
{
    UpdateBox box;
    std::function<void (int)> answer;
};

// The values that go into a manifest. Nothing ties them to the published file once they are made,
// which lets a test falsify one of them and leave the others right.
struct Release
{
    juce::String version = "0.2.0";
    juce::String url;
    juce::String sha256;
    juce::int64 size = 0;
};

/*  A host for the updater as the editor will be one: a parent component, boxes that the test answers,
    the status line, the unsaved-document guard and the quit, with an installed program in a folder of
    its own, a stand-in for the editor's process and a feed on the loopback server.
*/
class UpdateFlow : public kestrovane::testing::SettingsHome
{
protected:
    // Created once for the suite and deleted after its last test. Whether it runs is asserted in
    // each test's set-up.
    static void SetUpTestSuite() { server = new LoopbackHttpsServer(); }
    static void TearDownTestSuite() { delete server; }

    void SetUp() override
    {
        // The base is set up first and torn down last, so the updater's whole life falls within
        // it.
        SettingsHome::SetUp();
        ASSERT_TRUE (server->isRunning());
        // The counter gives each test its own feed folder on the shared server, so one test does
        // not read another's manifest. Releases advance the same counter, so the numbers may have
        // gaps but do not repeat.
        feed = server->files().getChildFile ("feed" + juce::String (++published));
        ASSERT_TRUE (feed.getChildFile ("kestrovane").createDirectory());
        setFeedRoot (server->url ("/files/" + feed.getFileName()));

        scratch = juce::File::createTempFile ("installed");
        ASSERT_TRUE (scratch.createDirectory());
        ASSERT_NO_FATAL_FAILURE (installIn (scratch));
        // Stands in for the editor. The install script waits for this process to end, so a test
        // terminates it where a real editor would quit. It is described while it still runs, and
        // the updater gets that description as the editor's process.
        editor = kestrovane::installer::HelperProcess::start ({ "/bin/sleep", "600" }, app);
        ASSERT_NE (editor, nullptr);
        editorProcess = *kestrovane::installer::describeProcess (editor->getId());
    }

    void TearDown() override
    {
        // The updater goes first: destroying it ends a running download, while the feed variable,
        // the folders and the process it was given are still there.
        updater.reset();
        editor->terminate();
        feedRoot.reset();
        scratch.deleteRecursively();
        feed.deleteRecursively();
        SettingsHome::TearDown();
    }

    void setFeedRoot (const std::optional<juce::String>& root)
    {
        // The old variable has to go before the new one is made. A plain assignment would
        // construct the new one first and destroy the old one last, and that destructor could undo
        // the new setting.
        feedRoot.reset();
        feedRoot = std::make_unique<ScopedVariable> ("KESTROVANE_UPDATE_FEED", root);
    }

    // The installed program, in folder.
    void installIn (const juce::File& folder)
    {
        // May be called again to move the installation elsewhere. Staging folders, the lock and
        // the new program's note are all found through these two members, so a release must be
        // published after the move, not before.
        app = folder;
        executable = app.getChildFile ("Kestrovane");
        ASSERT_TRUE (kestrovane::testing::writeRunnable (executable, oldProgram));
    }

    // The new release, which notes the folder it runs in.
    juce::String newProgram() const
    {
        // The script writes its working folder without a line feed, so the note equals the path
        // exactly. Its presence shows that the new version started, its content where. The path is
        // quoted for the shell because it becomes part of the script.
        return "#!/bin/sh\nprintf '%s' \"$PWD\" > " +
               kestrovane::quoteForShell (app.getChildFile ("ran").getFullPathName()) + "\n";
    }

    Release publishRelease()
    {
        // A new name for each call keeps earlier archives in place. The write is checked with
        // EXPECT, since ASSERT cannot be used in a function that returns a value.
        const auto name = "release" + juce::String (++published) + ".zip";
        const auto file = server->files().getChildFile (name);
        EXPECT_TRUE (kestrovane::testing::archiveOf (newProgram().toStdString()).writeTo (file));
        // Checksum and size are taken from the file as written, so the release is valid until a
        // test changes it.
        return { "0.2.0", server->url ("/files/" + name), juce::SHA256 (file).toHexString(), file.getSize() };
    }

    static juce::String manifestFor (const Release& release)
    {
        // The values are joined in as they stand, so a false one, such as a size of 19 digits,
        // reaches the updater unchanged. Nothing is escaped: a quote in a value would break the
        // JSON.
        return R"({ "product": "kestrovane", "kind": "app", "platforms": { "linux": { "version": ")" + release.version +
               R"(", "url": ")" + release.url + R"(", "sha256": ")" + release.sha256 + R"(", "size": )" +
               juce::String (release.size) + " } } }";
    }

    void publishManifest (const juce::String& text)
    {
        ASSERT_TRUE (feed.getChildFile ("kestrovane/update.json").replaceWithText (text, false, false, "\n"));
    }

    // Starts the updater; unless checkDue, a check was recorded a moment ago and the automatic one is silent.
    void start (bool checkDue = true, bool withQuit = true)
    {
        if (!checkDue)
            writeSetting ("lastCheckTimeMs", juce::String (juce::Time::currentTimeMillis()));
        // The updater gets the fixture's program and process instead of finding its own, which
        // would be the test program.
        AppUpdater::Options options;
        options.executable = executable;
        options.editorProcess = editorProcess;
        options.ask = [this] (const UpdateBox& box, std::function<void (int)> answer) {
            asked.push_back ({ box, std::move (answer) });
        };
        // Without this callback the updater has no way to end the program and refuses the restart.
        if (withQuit)
            options.quit = [this] { ++quits; };
        updater = std::make_unique<AppUpdater> (parent, options);
        // Set after construction and still in time for the first status, because the automatic
        // check reports nothing until the message loop runs. Tests use the same gap to alter the
        // updater between start and the first pump.
        updater->onStatus = [this] (const juce::String& text) { statuses.add (text); };
        // Reads the guard member at the moment of the call, so a test can replace the guard while
        // the updater is running.
        updater->unsavedDocumentGuard = [this] (std::function<void()> proceed) {
            ++guardCalls;
            guard (std::move (proceed));
        };
    }

    bool boxes (size_t count)
    {
        // Waits for at least this many boxes since the list was last cleared, then demands exactly
        // that many, so a surplus box fails too. A box that opens later goes unnoticed; tests that
        // expect silence run the loop a little longer.
        return pumpUntil ([&] { return asked.size() >= count; }, 20000) && asked.size() == count;
    }
    bool idle()
    {
        return pumpUntil ([&] { return !updater->isBusy(); }, 20000);
    }

    // The staging folders beside the executable.
    juce::Array<juce::File> stagingFolders() const
    {
        return app.findChildFiles (juce::File::findDirectories, false, ".kestrovane-update-*");
    }

    // From Install to the new version running: one download, the guard asked once, the script armed and the
    // quit, with no box on the way; once the editor's process ends, the swap.
    void installAndRestart()
    {
        publishManifest (manifestFor (publishRelease()));
        start();
        ASSERT_TRUE (boxes (1));
        asked[0].answer (1);
        EXPECT_FALSE (updater->isBusy()) << "the download holds nothing up";
        // A second box ends the wait as well, so a failed install shows its message at once
        // instead of after 30 seconds.
        ASSERT_TRUE (pumpUntil ([&] { return quits == 1 || asked.size() > 1; }, 30000));
        ASSERT_EQ (asked.size(), 1u) << "no box on the way: " << asked.back().box.message;
        EXPECT_EQ (quits, 1);
        EXPECT_EQ (guardCalls, 1);
        EXPECT_TRUE (updater->isBusy()) << "busy to the end of the process";

        const auto folders = stagingFolders();
        ASSERT_EQ (folders.size(), 1);
        const auto root = folders[0];
        EXPECT_EQ (statuses, texts ({ checking,
                                      {},
                                      "Downloading and verifying Kestrovane 0.2.0...",
                                      "Preparing restart. Recovery files: " + root.getFullPathName() }));
        // The script creates one file when it is up and waiting, and acts only if it finds the
        // other. A script that was started but not armed has just the ready file.
        EXPECT_EQ (root.getChildFile ("armed").loadFileAsString(), "install");
        EXPECT_TRUE (root.getChildFile ("ready").existsAsFile());
        EXPECT_EQ (executable.loadFileAsString(), oldProgram) << "nothing changes while the editor runs";

        // The editor's process ends; the script swaps and starts the new version in its folder.
        editor->terminate();
        const auto result = root.getChildFile ("result.txt");
        // A missing file reads as empty text, so this waits for the file and for its content at
        // once.
        ASSERT_TRUE (pumpUntil ([&] { return result.loadFileAsString().isNotEmpty(); }, 20000));
        const auto backup = root.getChildFile ("previous-Kestrovane");
        EXPECT_EQ (result.loadFileAsString(), "Installed. Backup: " + backup.getFullPathName());
        EXPECT_EQ (executable.loadFileAsString(), newProgram());
        EXPECT_EQ (backup.loadFileAsString(), oldProgram);
        // The new version is started as a process of its own, so its note can arrive later than
        // the script's result and needs its own wait.
        ASSERT_TRUE (pumpUntil ([&] { return app.getChildFile ("ran").loadFileAsString().isNotEmpty(); }, 10000));
        EXPECT_EQ (app.getChildFile ("ran").loadFileAsString(), app.getFullPathName());
        EXPECT_TRUE (pumpUntil ([&] { return !kestrovane::installLockFor (executable).exists(); }))
            << "released at its end";
    }

    static LoopbackHttpsServer* server;
    static int published;
    // Differs from the new program's text, which is how the tests tell whether the program was
    // replaced.
    const juce::String oldProgram = "#!/bin/sh\necho old\n";
    // The program's folder is normally the scratch folder itself, but a mounted folder inside it
    // for the FAT test. Only the feed and the scratch folder are deleted at the end.
    juce::File feed, scratch, app, executable;
    std::unique_ptr<ScopedVariable> feedRoot;
    std::unique_ptr<kestrovane::installer::HelperProcess> editor;
    kestrovane::EditorProcess editorProcess;

    juce::Component parent;
    std::unique_ptr<AppUpdater> updater;
    std::vector<Asked> asked;
    juce::StringArray statuses;
    int quits = 0;
    int guardCalls = 0;
    // By default permission is given at once, inside the guard call, as by an editor with nothing
    // to save.
    std::function<void (std::function<void()>)> guard = [] (std::function<void()> proceed) { proceed(); };
};

LoopbackHttpsServer* UpdateFlow::server = nullptr;
int UpdateFlow::published = 0;
} // namespace

TEST_F (UpdateFlow, TheAutomaticCheckOffersANewerReleaseAndLaterChangesNothing)
{
    publishManifest (manifestFor (publishRelease()));
    start();
    ASSERT_TRUE (boxes (1));
    // Refers into the list of boxes, so it holds only while no further box is added; the size
    // check before its last use makes sure of that.
    const auto& offer = asked[0].box;
    EXPECT_EQ (offer.title, offerTitle);
    EXPECT_EQ (offer.message, offerText);
    EXPECT_EQ (offer.buttons, juce::StringArray ({ "Later", "Install", "Skip" }));
    EXPECT_EQ (offer.icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (offer.buttons[offer.dismissal], "Later") << "closing the box is no decision";
    EXPECT_TRUE (updater->isBusy()) << "the cycle stays open while the question is on screen";
    EXPECT_EQ (statuses, texts ({ checking, {} })) << "the check's status ends as its question opens";
    EXPECT_TRUE (setting ("lastCheckTimeMs").isNotEmpty());

    updater->checkForUpdates (true);
    pumpMessages (100);
    EXPECT_EQ (asked.size(), 1u) << "a check while a cycle runs is ignored";

    asked[0].answer (offer.dismissal);
    EXPECT_FALSE (updater->isBusy());
    // A late status would come through the message loop, so the loop runs on before the lists are
    // compared again.
    pumpMessages (200);
    EXPECT_EQ (statuses, texts ({ checking, {} })) << "no status follows Later";
    EXPECT_EQ (setting ("lastSkippedVersion"), "");
    EXPECT_TRUE (stagingFolders().isEmpty());
    EXPECT_EQ (guardCalls, 0);
}

TEST_F (UpdateFlow, SkipSilencesAutomaticChecksOfThatVersionOnly)
{
    publishManifest (manifestFor (publishRelease()));
    start();
    ASSERT_TRUE (boxes (1));
    // The third button, Skip. It stores the offered version, against which later automatic checks
    // are compared.
    asked[0].answer (2);
    EXPECT_FALSE (updater->isBusy());
    EXPECT_EQ (setting ("lastSkippedVersion"), "0.2.0");
    EXPECT_TRUE (stagingFolders().isEmpty());

    // The next start-up, a day later: the check runs and stays silent.
    updater.reset();
    // One millisecond after the start of 1970, so the last check is long past and the automatic
    // one is due again.
    writeSetting ("lastCheckTimeMs", "1");
    // Only the statuses are cleared. The box list keeps the first offer, so an unchanged size of 1
    // proves silence, and the user's offer later becomes the second box.
    statuses.clear();
    start();
    ASSERT_TRUE (pumpUntil ([&] { return statuses.size() == 2 && !updater->isBusy(); }));
    pumpMessages (200);
    EXPECT_EQ (asked.size(), 1u);
    EXPECT_EQ (statuses, texts ({ checking, {} })) << "the check ends its own status";

    // Asked for, the skipped version is offered again.
    updater->checkForUpdates (true);
    ASSERT_TRUE (boxes (2));
    EXPECT_EQ (asked[1].box.message, offerText);
}

TEST_F (UpdateFlow, NothingNewerIsReportedAsUpToDate)
{
    // The release is complete in every other way, so the version alone decides that nothing is
    // offered.
    auto release = publishRelease();
    release.version = "0.1.3";
    publishManifest (manifestFor (release));
    // Left by two earlier updates: after a successful check only the newer stays.
    const auto older = kestrovane::createStagingDirectory (executable);
    // Folders made in quick succession could share a modification time; two days between them
    // leave no doubt which is the older.
    ASSERT_TRUE (older.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::days (2)));
    const auto newer = kestrovane::createStagingDirectory (executable);

    start();
    ASSERT_TRUE (pumpUntil ([&] { return statuses.size() == 2; }));
    EXPECT_EQ (statuses, texts ({ checking, "Kestrovane is up to date." }));
    // Waits for the removal before looking at the other folder, which would otherwise pass simply
    // because the clean-up had not run yet.
    EXPECT_TRUE (pumpUntil ([&] { return !older.exists(); }));
    EXPECT_TRUE (newer.isDirectory());
    EXPECT_FALSE (updater->isBusy());
    EXPECT_TRUE (asked.empty()) << "an automatic check shows the status only";

    updater->checkForUpdates (true);
    ASSERT_TRUE (boxes (1));
    EXPECT_EQ (asked[0].box.title, "Kestrovane updates");
    EXPECT_EQ (asked[0].box.message, "Kestrovane is up to date (0.1.3).");
    EXPECT_EQ (asked[0].box.icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (statuses[statuses.size() - 1], "Kestrovane is up to date (0.1.3).");
    EXPECT_FALSE (updater->isBusy());
}

TEST_F (UpdateFlow, WithinADayOfTheLastCheckTheAutomaticOneDoesNothing)
{
    publishManifest (manifestFor (publishRelease()));
    start (false);
    // That nothing happens can only be shown by waiting: this gives an automatic check time to
    // report something.
    pumpMessages (400);
    EXPECT_TRUE (statuses.isEmpty());
    EXPECT_TRUE (asked.empty());
    EXPECT_FALSE (updater->isBusy());

    updater->checkForUpdates (true);
    EXPECT_FALSE (updater->isBusy()) << "a check holds nothing up";
    ASSERT_TRUE (boxes (1)) << "the user's check ignores the interval";
    EXPECT_EQ (asked[0].box.message, offerText);
}

TEST_F (UpdateFlow, TheFeedRootComesFromTheEnvironment)
{
    struct Case
    {
        const char* what;
        std::optional<juce::String> root;
        const char* message; // of a user's check; nothing: it offers
        bool fault; // a warning, not an information
    };
    // The cases keep raw pointers into this text and the next, so both strings must outlive the
    // table and stay unchanged.
    const juce::String notConfigured =
        "Updates are not configured for this build. No update feed URL has been supplied.";
    const juce::String refused = "The update feed root must be an HTTPS URL without a query or fragment.";
    publishManifest (manifestFor (publishRelease()));
    const auto good = server->url ("/files/" + feed.getFileName());
    // An empty or blank root counts as not configured and gives an information box; a root that
    // breaks the URL rule gives a warning. The last case has blanks and slashes around a good
    // root, which must be trimmed before it is used.
    const Case cases[] = {
        { "empty, though a root is built in", juce::String(), notConfigured.toRawUTF8(), false },
        { "blank", juce::String ("  "), notConfigured.toRawUTF8(), false },
        { "with a query", good + "?channel=beta", refused.toRawUTF8(), true },
        { "plain HTTP", good.replace ("https:", "http:"), refused.toRawUTF8(), true },
        { "with a fragment", good + "#x", refused.toRawUTF8(), true },
        { "with trailing slashes and blanks", " " + good + "// ", nullptr, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setFeedRoot (c.root);
        asked.clear();
        statuses.clear();
        // The last check time is not reset between cases. That works because the refused roots
        // record no check; a second accepted root in the table would find the automatic check
        // silenced by the first one's record.
        start (true);
        pumpMessages (300);
        if (c.message == nullptr)
        {
            ASSERT_TRUE (boxes (1));
            EXPECT_EQ (asked[0].box.message, offerText);
            // Later, not Skip, so that no version is stored as skipped.
            asked[0].answer (0);
            updater.reset();
            continue;
        }
        EXPECT_TRUE (asked.empty()) << "the automatic check is silent";
        EXPECT_TRUE (statuses.isEmpty());
        updater->checkForUpdates (true);
        // Looked at without running the message loop: an unusable root is reported before the call
        // returns.
        ASSERT_EQ (asked.size(), 1u);
        EXPECT_EQ (asked[0].box.icon,
                   c.fault ? juce::MessageBoxIconType::WarningIcon : juce::MessageBoxIconType::InfoIcon);
        EXPECT_EQ (asked[0].box.message, c.message);
        EXPECT_EQ (statuses, juce::StringArray (c.message));
        EXPECT_FALSE (updater->isBusy());
        updater.reset();
    }
}

TEST_F (UpdateFlow, FailedChecksShowABoxOnlyWhenTheUserAsked)
{
    struct Case
    {
        const char* what;
        juce::String manifest; // empty: the feed cannot be reached
        juce::String message;
        bool recordsCheck; // the manifest itself was sound
    };
    auto release = publishRelease();
    // Changes a copy, so each case has one fault and the valid release stays available for the
    // next.
    const auto with = [&] (std::function<void (Release&)> change) {
        auto changed = release;
        change (changed);
        return manifestFor (changed);
    };
    const juce::String entry =
        R"("version": "0.2.0", "url": ")" + release.url + R"(", "sha256": ")" + release.sha256 + "\"";
    // Numbers as long as JUCE's parser reads them, in members that nothing reads.
    const auto withNumbers = [] (const juce::String& manifest) {
        // The manifest's own opening brace is cut off, since this text already supplies one; the
        // result is a single object with the extra members in front.
        return R"({ "published": 1734480000000000000, "checks": [-9223372036854775807, 0.0000000000000000001,
                    3.141592653589793238462643383279, 1e0000000005],)" +
               manifest.substring (1);
    };
    // The flag is false where the feed cannot be read as a manifest for this program, and true
    // where it can but its release is refused. The size of 1073741825 bytes is one byte above the
    // limit of 1 GiB.
    const Case cases[] = {
        { "no server", {}, "Could not connect securely to the update server.", false },
        { "another kind", manifestFor (release).replace ("\"app\"", "\"plugin\""),
          "The update feed does not describe the Kestrovane app.", false },
        { "another product", manifestFor (release).replace ("\"product\": \"kestrovane\"", "\"product\": \"other\""),
          "The update feed does not describe the Kestrovane app.", false },
        { "not JSON", "<html>Not here</html>", "The update feed does not describe the Kestrovane app.", false },
        { "no platforms", R"({ "product": "kestrovane", "kind": "app" })", "Update manifest has no platforms block",
          false },
        { "no version", R"({ "product": "kestrovane", "kind": "app", "platforms": { "linux": { "url": "x" } } })",
          "Invalid update manifest.", false },
        { "a short checksum", with ([] (Release& r) { r.sha256 = r.sha256.dropLastCharacters (1); }), releaseRule,
          true },
        { "a checksum with a letter past f",
          with ([] (Release& r) { r.sha256 = r.sha256.dropLastCharacters (1) + "g"; }), releaseRule, true },
        { "a plain HTTP artifact", with ([] (Release& r) { r.url = r.url.replace ("https:", "http:"); }), releaseRule,
          true },
        { "a size above 1 GiB", with ([] (Release& r) { r.size = 1073741825; }), releaseRule, true },
        { "a size of 19 digits beside long numbers",
          withNumbers (with ([] (Release& r) { r.size = 1734480000000000000LL; })), releaseRule, true },
    };
    for (const auto userInitiated : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + (userInitiated ? ", asked for" : ", automatic"));
            // Nothing listens on this port, so the connection fails. The working root is put back
            // at the end of each round.
            if (c.manifest.isEmpty())
                setFeedRoot ("https://127.0.0.1:" + juce::String (kestrovane::testing::closedLoopbackPort()));
            else
                publishManifest (c.manifest);
            // An empty value makes the automatic check due again, after earlier rounds may have
            // recorded one.
            writeSetting ("lastCheckTimeMs", "");
            asked.clear();
            statuses.clear();
            // For a user's check the automatic one is kept silent by a fresh check time. Otherwise
            // it would already be running, and its statuses and the missing box would be mixed up
            // with the user's.
            start (!userInitiated);
            if (userInitiated)
                updater->checkForUpdates (true);
            ASSERT_TRUE (pumpUntil ([&] { return statuses.size() == 2 && !updater->isBusy(); }));
            EXPECT_EQ (statuses, texts ({ checking, c.message }));
            if (userInitiated)
            {
                ASSERT_EQ (asked.size(), 1u);
                EXPECT_EQ (asked[0].box.title, "Kestrovane updates");
                EXPECT_EQ (asked[0].box.icon, juce::MessageBoxIconType::WarningIcon);
                EXPECT_EQ (asked[0].box.message, c.message);
            }
            else
            {
                EXPECT_TRUE (asked.empty()) << "no box at every start-up while offline";
                // Tested in automatic rounds only, since for the user's rounds the fixture itself
                // has written a check time.
                EXPECT_EQ (setting ("lastCheckTimeMs").isNotEmpty(), c.recordsCheck)
                    << "a check counts once the manifest was read";
            }
            updater.reset();
            setFeedRoot (server->url ("/files/" + feed.getFileName()));
        }

    // The size limit itself is allowed, and so are long numbers that nothing reads.
    for (const auto& manifest :
         { with ([] (Release& r) { r.size = 1073741824; }), withNumbers (manifestFor (release)) })
    {
        SCOPED_TRACE (manifest);
        publishManifest (manifest);
        // The previous round ended in a successful check, which was recorded and would silence
        // this one.
        writeSetting ("lastCheckTimeMs", "");
        asked.clear();
        start();
        ASSERT_TRUE (boxes (1));
        EXPECT_EQ (asked[0].box.message, offerText);
        asked[0].answer (0);
        updater.reset();
    }
}

TEST_F (UpdateFlow, InstallDownloadsAsksTheGuardArmsAndRestarts)
{
    installAndRestart();
}

TEST_F (UpdateFlow, OnAFatFileSystemTheInstallGoesThroughToTheRestart)
{
    const auto fat = kestrovane::testing::ScratchMount::fat (scratch.getChildFile ("fat"));
    // The mount is a local object whose folder lies in the scratch folder, so it ends with the
    // test body, before the tear-down deletes that folder.
    if (!fat.isMounted())
        GTEST_SKIP() << "no FAT file system can be mounted here (as root, with vfat or with fusefat and /dev/fuse)";
    // Moves the installation before anything is published, because the new program's text contains
    // the path of the folder it is installed in.
    ASSERT_NO_FATAL_FAILURE (installIn (fat.getFolder()));
    installAndRestart();
}

TEST_F (UpdateFlow, AWrongChecksumOrACutDownloadInstallsNothing)
{
    struct Case
    {
        const char* what;
        std::function<void (Release&)> change;
        juce::String message;
    };
    // Sixty-four zeros are a well-formed checksum, so that release passes the manifest's rules and
    // is offered; the mismatch shows only when the downloaded file is hashed.
    const Case cases[] = {
        { "a wrong checksum", [] (Release& r) { r.sha256 = juce::String::repeatedString ("0", 64); },
          "The update SHA-256 checksum does not match. Nothing was installed." },
        { "a cut download",
          [] (Release& r) {
              r.url = server->url ("/cut/100000/5000");
              r.size = 100000;
          },
          "The update download is incomplete or has the wrong size." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto release = publishRelease();
        c.change (release);
        publishManifest (manifestFor (release));
        writeSetting ("lastCheckTimeMs", "");
        asked.clear();
        statuses.clear();
        start();
        ASSERT_TRUE (boxes (1));
        asked[0].answer (1);
        // The first box was the offer, the second reports the failure.
        ASSERT_TRUE (boxes (2));
        EXPECT_FALSE (updater->isBusy());

        EXPECT_EQ (asked[1].box.title, "Kestrovane updates");
        EXPECT_EQ (asked[1].box.icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (asked[1].box.message, c.message);
        EXPECT_EQ (statuses[statuses.size() - 1], c.message);
        // The guard is reached only after a verified download, so nobody is asked about unsaved
        // work for an install that then fails.
        EXPECT_EQ (guardCalls, 0);
        EXPECT_EQ (quits, 0);
        EXPECT_EQ (executable.loadFileAsString(), oldProgram);
        EXPECT_TRUE (stagingFolders().isEmpty()) << "nothing of the failed download stays";
        updater.reset();
    }
}

TEST_F (UpdateFlow, TheGuardDecidesWhetherToGoOn)
{
    publishManifest (manifestFor (publishRelease()));

    // Dropped: postponed, with the staged files kept.
    guard = [] (std::function<void()>) {};
    start();
    ASSERT_TRUE (boxes (1));
    asked[0].answer (1);
    // The guard returned without calling or keeping its argument. Destroying the last copy of that
    // callback is what the updater takes as a refusal.
    ASSERT_TRUE (pumpUntil (
        [&] { return statuses.contains ("Update postponed. The running application was not changed."); }, 20000));
    EXPECT_FALSE (updater->isBusy());
    EXPECT_EQ (guardCalls, 1);
    EXPECT_EQ (quits, 0);
    ASSERT_EQ (stagingFolders().size(), 1);
    EXPECT_TRUE (stagingFolders()[0].getChildFile ("extracted/Kestrovane.exe").existsAsFile());
    EXPECT_FALSE (stagingFolders()[0].getChildFile ("ready").exists()) << "no script was started";
    EXPECT_EQ (statuses[statuses.size() - 1], "Update postponed. The running application was not changed.");

    // Called twice, later, from another thread: one install.
    std::function<void()> kept;
    guard = [&kept] (std::function<void()> proceed) { kept = std::move (proceed); };
    // Postponing is not skipping, so the same version is offered again, now as the second box.
    updater->checkForUpdates (true);
    ASSERT_TRUE (boxes (2));
    asked[1].answer (1);
    ASSERT_TRUE (pumpUntil ([&] { return kept != nullptr; }, 20000));
    EXPECT_TRUE (updater->isBusy()) << "awaiting permission";
    std::thread twice ([&kept] {
        kept();
        kept();
    });
    // Blocks the message thread until both calls have returned, so a call that waited for the
    // message loop would hang here. The effects are looked for afterwards, once the loop runs
    // again.
    twice.join();
    // Destroys the kept copy after it was used. This must not count as a refusal, which the count
    // of postponed statuses below confirms: its single one comes from the first half.
    kept = nullptr;
    ASSERT_TRUE (pumpUntil ([&] { return quits == 1; }, 20000));
    // Gives a second install, if the second call had started one, time to show itself.
    pumpMessages (300);
    EXPECT_EQ (quits, 1);
    auto postponed = 0;
    for (const auto& status : statuses)
        postponed += status == "Update postponed. The running application was not changed." ? 1 : 0;
    EXPECT_EQ (postponed, 1) << "a granted proceed is never taken as dropped";
    EXPECT_TRUE (statuses[statuses.size() - 1].startsWith ("Preparing restart. Recovery files: "));
}

TEST_F (UpdateFlow, InstallIsRefusedWithoutWhatItNeeds)
{
    publishManifest (manifestFor (publishRelease()));
    struct Case
    {
        const char* what;
        std::function<void()> prepare;
        juce::String message;
        // True where the fault appears only after the download, so that one staging folder is left
        // behind.
        bool downloads;
    };
    // The path is worked out once, while the program is still a plain file; the loop also uses it
    // to clear the lock after each case.
    const auto lock = kestrovane::installLockFor (executable);
    const Case cases[] = {
        { "no guard", [this] { updater->unsavedDocumentGuard = nullptr; },
          "Installation is unavailable: the application's unsaved-document guard has not been connected.", false },
        { "a lock left by an earlier failed update",
          [lock] { ASSERT_TRUE (lock.replaceWithText ("", false, false, nullptr)); },
          "An earlier update left its lock file behind. No changes were made. Once no update is running, delete " +
              lock.getFullPathName() + " and try again.",
          false },
        { "the guard gone while downloading",
          [this] {
              // Drops the guard when the download is announced: after the check made before
              // downloading, but before the guard is needed. It goes on recording statuses, since
              // the last one is compared below.
              updater->onStatus = [this] (const juce::String& text) {
                  statuses.add (text);
                  if (text.startsWith ("Downloading"))
                      updater->unsavedDocumentGuard = nullptr;
              };
          },
          "The unsaved-document guard is no longer available.", true },
        // Last: the program stays a link.
        { "a program started through a symbolic link",
          [this] {
              const auto real = app.getChildFile ("Kestrovane-real");
              ASSERT_TRUE (executable.moveFileTo (real));
              ASSERT_TRUE (real.createSymbolicLink (executable, false));
          },
          "Self-update will not replace a symbolic link.", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        writeSetting ("lastCheckTimeMs", "");
        asked.clear();
        start();
        // Runs after the start, because starting makes a new updater and connects its callbacks
        // again, which would undo the preparation. The message loop has not run yet, so the change
        // is in place before the check.
        c.prepare();
        ASSERT_TRUE (boxes (1));
        asked[0].answer (1);
        ASSERT_TRUE (boxes (2));
        EXPECT_EQ (asked[1].box.icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (asked[1].box.message, c.message);
        EXPECT_EQ (statuses[statuses.size() - 1], c.message);
        EXPECT_FALSE (updater->isBusy());
        EXPECT_EQ (stagingFolders().size(), c.downloads ? 1 : 0) << "nothing downloaded";
        EXPECT_EQ (quits, 0);
        updater.reset();
        // A lock left in place would make the following cases fail with the lock's message instead
        // of their own.
        lock.deleteFile();
        for (const auto& folder : stagingFolders())
            folder.deleteRecursively();
        guard = [] (std::function<void()> proceed) { proceed(); };
    }
}

TEST_F (UpdateFlow, OutsideAnApplicationTheScriptStaysDisarmed)
{
    publishManifest (manifestFor (publishRelease()));
    // The check is due but no quit is supplied, so everything up to the restart can proceed.
    start (true, false);
    ASSERT_TRUE (boxes (1));
    asked[0].answer (1);
    ASSERT_TRUE (boxes (2));
    const juce::String message = "Cannot restart outside a JUCE application. The update helper remains disarmed.";
    EXPECT_EQ (asked[1].box.message, message);
    EXPECT_EQ (statuses[statuses.size() - 1], message);
    EXPECT_FALSE (updater->isBusy());
    ASSERT_EQ (stagingFolders().size(), 1);
    const auto root = stagingFolders()[0];
    // The script was started and reached its waiting point, but was not given the word to act.
    EXPECT_TRUE (root.getChildFile ("ready").existsAsFile());
    EXPECT_FALSE (root.getChildFile ("armed").exists());

    // When the editor ends, the waiting script leaves everything as it was.
    editor->terminate();
    // A second for the script to notice that the process has ended and, wrongly, to swap the
    // program.
    pumpMessages (1000);
    EXPECT_EQ (executable.loadFileAsString(), oldProgram);
    EXPECT_FALSE (root.getChildFile ("result.txt").exists());
    EXPECT_FALSE (root.getChildFile ("previous-Kestrovane").exists());
}

TEST_F (UpdateFlow, ClosingTheEditorDuringADownloadCancelsIt)
{
    auto release = publishRelease();
    release.url = server->url ("/stall/100000");
    release.size = 100000;
    publishManifest (manifestFor (release));
    start();
    ASSERT_TRUE (boxes (1));
    asked[0].answer (1);
    ASSERT_TRUE (pumpUntil ([&] { return statuses.contains ("Downloading and verifying Kestrovane 0.2.0..."); }));
    // Lets the download get under way, so that destroying the updater meets an open connection and
    // not one about to start.
    pumpMessages (500);
    ASSERT_EQ (stagingFolders().size(), 1) << "the download runs";
    EXPECT_FALSE (updater->isBusy()) << "and holds nothing up";
    const auto before = statuses;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    // Has to return although the server does not finish its answer. The bound of 5 seconds
    // separates closing the connection from waiting for it to time out.
    updater.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 5000.0) << "the stalled download is closed";
    // The callbacks write to the fixture, which outlives the updater, so a late status or box
    // would still be recorded and make the comparisons fail.
    pumpMessages (500);
    EXPECT_EQ (statuses, before);
    EXPECT_EQ (asked.size(), 1u) << "no box after the updater is gone";
}
