#include "kit/MakerSettings.h"
#include "tests/app/EditorHarness.h"
#include "tests/app/ScreenCapture.h"
#include "tests/app/Screenshots.h"
#include "tests/updater/LoopbackHttps.h"
#include "tests/updater/SettingsHome.h"
#include "updater/AppUpdater.h"

#include <gtest/gtest.h>

#include <tuple>

// How the editor's real window takes the updater's hooks. What the status line says of the automatic update check,
// against a loopback feed that offers a newer release: nothing while the offer is on screen, nothing after Later
// or Skip, nothing once a check has found the skipped version, with screenshots of the offer over the window in
// both appearances; a box's words only while the box is open. And the unsaved-changes question before an install,
// which waits for a dialog of the user's.

namespace kestrovane::testing
{
namespace
{
const juce::String offerTitle = "Kestrovane update available";

juce::AlertWindow* shownBox (const juce::String& title)
{
    auto* box = findShowing<juce::AlertWindow>();
    return box != nullptr && box->getName() == title ? box : nullptr;
}

struct UpdateStatus : SettingsHome
{
    static void SetUpTestSuite()
    {
        server = new LoopbackHttpsServer();
        const auto feed = server->files().getChildFile ("feed/kestrovane");
        feed.createDirectory();
        feed.getChildFile ("update.json")
            .replaceWithText (R"({ "product": "kestrovane", "kind": "app", "platforms": { "linux": {
                "version": "0.2.0", "url": "https://127.0.0.1/k.zip", "sha256": ")" +
                              juce::String::repeatedString ("ab", 32) + R"(", "size": 1000 } } })");
        // A feed whose release is the running version, and one that describes something else.
        for (const auto& [folder, product, version] :
             { std::tuple { "current", "kestrovane", "0.1.3" }, std::tuple { "stranger", "other", "0.2.0" } })
        {
            const auto other = server->files().getChildFile (juce::String ("feed-") + folder + "/kestrovane");
            other.createDirectory();
            other.getChildFile ("update.json")
                .replaceWithText (juce::String (R"({ "product": ")") + product +
                                  R"(", "kind": "app", "platforms": { "linux": { "version": ")" + version +
                                  R"(", "url": "https://127.0.0.1/k.zip", "sha256": ")" +
                                  juce::String::repeatedString ("ab", 32) + R"(", "size": 1000 } } })");
        }
    }
    static void TearDownTestSuite() { delete server; }

    void SetUp() override
    {
        SettingsHome::SetUp();
        ASSERT_TRUE (server->isRunning());
        ::setenv ("KESTROVANE_UPDATE_FEED", server->url ("/files/feed").toRawUTF8(), 1);
        settingsFolder = home.getChildFile ("editor");
        ASSERT_TRUE (settingsFolder.createDirectory());
    }

    void TearDown() override
    {
        close();
        ::unsetenv ("KESTROVANE_UPDATE_FEED");
        Theme::setMode (Theme::ThemeMode::light);
        SettingsHome::TearDown();
    }

    // The editor's window, whose automatic check starts at once.
    void open()
    {
        window = std::make_unique<MainWindow> (settingsFolder.getChildFile ("Kestrovane.settings"));
        ASSERT_TRUE (pumpUntil ([this] { return impl().workspaceView.getRenderStatus().wasOk(); }, 30000));
    }

    void close()
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpMessages (50);
        window.reset();
    }

    MainComponent::Impl& impl() { return MainComponentTestAccess::impl (window->getMainComponent()); }
    juce::String statusLine() { return impl().statusLine.getMessage(); }

    static juce::String setting (const char* suffix)
    {
        return MakerSettings::read()->getValue (juce::String ("kestrovane.linux.") + suffix);
    }

    // Waits for the offer, checks the status line behind it, and answers it with that button.
    void answerOffer (const juce::String& button, const juce::String& shot = {})
    {
        ASSERT_TRUE (pumpUntil ([] { return shownBox (offerTitle) != nullptr; }, 20000));
        auto* box = shownBox (offerTitle);
        pumpMessages (300);
        EXPECT_EQ (statusLine(), "") << "nothing of the check behind its question";
        EXPECT_FALSE (impl().statusLine.isVisible());
        if (shot.isNotEmpty())
        {
            const auto screen = captureScreen (window->getScreenBounds());
            ASSERT_TRUE (screen.isValid());
            saveScreenshot (screen, shot);
        }
        findButton (*box, button)->triggerClick();
        EXPECT_TRUE (pumpUntil ([] { return shownBox (offerTitle) == nullptr; }, 5000));
        pumpMessages (1000);
        EXPECT_EQ (statusLine(), "") << "nothing after " << button;
    }

    static LoopbackHttpsServer* server;
    juce::File settingsFolder; // the editor's own settings file, inside the test's home
    std::unique_ptr<MainWindow> window;
};

LoopbackHttpsServer* UpdateStatus::server = nullptr;

TEST_F (UpdateStatus, LaterAndSkipLeaveNothingOfTheCheck)
{
    for (const auto mode : { Theme::ThemeMode::light, Theme::ThemeMode::dark })
    {
        SCOPED_TRACE (appearanceName (mode));
        ASSERT_TRUE (MakerSettings::update (
            [] (juce::PropertySet& file) { file.removeValue ("kestrovane.linux.lastCheckTimeMs"); }));
        Theme::setMode (mode);
        ASSERT_NO_FATAL_FAILURE (open());
        ASSERT_NO_FATAL_FAILURE (answerOffer ("Later", "app-update-offer-" + appearanceName (mode) + ".png"));
        const auto screen = captureScreen (window->getScreenBounds());
        saveScreenshot (screen, "app-update-after-later-" + appearanceName (mode) + ".png");
        close();
    }

    // Asked for, answered Skip; then the next start-up's check finds that version and ends without a word.
    ASSERT_NO_FATAL_FAILURE (open());
    impl().updater->checkForUpdates (true);
    ASSERT_NO_FATAL_FAILURE (answerOffer ("Skip"));
    EXPECT_EQ (setting ("lastSkippedVersion"), "0.2.0");
    close();

    ASSERT_TRUE (MakerSettings::update (
        [] (juce::PropertySet& file) { file.removeValue ("kestrovane.linux.lastCheckTimeMs"); }));
    ASSERT_NO_FATAL_FAILURE (open());
    ASSERT_TRUE (pumpUntil ([] { return setting ("lastCheckTimeMs").isNotEmpty(); }, 20000)) << "the check ran";
    pumpMessages (500);
    EXPECT_EQ (shownBox (offerTitle), nullptr);
    EXPECT_EQ (statusLine(), "") << "nothing once the skipped version was found";
}

// A check the user asks for (Ctrl+Shift+U) that ends in a box: its words stand in the status line while the box is
// open and go with it, by its button or by Escape, unless something newer has taken their place meanwhile.
TEST_F (UpdateStatus, ACheckBoxsWordsGoWithTheBox)
{
    struct Case
    {
        const char* name;
        const char* feed; // the feed's folder on the test server; none: updates are not configured
        const char* text;
        bool byEscape; // else by a click on its button
        const char* newer; // a hint shown while the box is open, or none
        Theme::ThemeMode mode;
    };
    const char* const notConfigured =
        "Updates are not configured for this build. No update feed URL has been supplied.";
    const char* const upToDate = "Kestrovane is up to date (0.1.3).";
    const Case cases[] = {
        { "not-configured", nullptr, notConfigured, true, nullptr, Theme::ThemeMode::light },
        { "failed", "feed-stranger", "The update feed does not describe the Kestrovane app.", false, nullptr,
          Theme::ThemeMode::dark },
        { "up-to-date", "feed-current", upToDate, false, nullptr, Theme::ThemeMode::dark },
        { "replaced", "feed-current", upToDate, true, "Inflexion added. Double-click it with Interact to enter.",
          Theme::ThemeMode::light },
    };
    // The check at start-up keeps to its interval and says nothing.
    ASSERT_TRUE (MakerSettings::update ([] (juce::PropertySet& file) {
        file.setValue ("kestrovane.linux.lastCheckTimeMs", juce::Time::currentTimeMillis());
    }));
    for (const auto& c : cases)
    {
        const auto name = juce::String (c.name) + "-" + appearanceName (c.mode);
        SCOPED_TRACE (name);
        ::setenv ("KESTROVANE_UPDATE_FEED",
                  c.feed == nullptr ? "" : server->url ("/files/" + juce::String (c.feed)).toRawUTF8(), 1);
        Theme::setMode (c.mode);
        ASSERT_NO_FATAL_FAILURE (open());
        ASSERT_TRUE (focusWindow (*window));
        ASSERT_TRUE (typeKeysUntil (
            "ctrl+shift+u", [] { return shownBox ("Kestrovane updates") != nullptr; }, 20000));
        auto* box = shownBox ("Kestrovane updates");
        pumpMessages (300);
        EXPECT_EQ (statusLine(), c.text) << "while the box is open";
        EXPECT_TRUE (impl().statusLine.isVisible());
        saveScreenshot (captureScreen (window->getScreenBounds()), "app-update-box-" + name + ".png");
        if (c.newer != nullptr)
            impl().workspaceView.showHint (c.newer);

        if (c.byEscape)
        {
            ASSERT_TRUE (focusWindow (*box));
            typeKeys ("Escape");
        }
        else
        {
            const auto button = findButton (*box, "OK")->getScreenBounds().getCentre();
            runWhilePumping (
                { "xdotool", "mousemove", juce::String (button.x), juce::String (button.y), "click", "1" });
        }
        ASSERT_TRUE (pumpUntil ([] { return shownBox ("Kestrovane updates") == nullptr; }, 5000));
        pumpMessages (500);
        EXPECT_EQ (statusLine(), juce::String (c.newer == nullptr ? "" : c.newer)) << "once the box is closed";
        EXPECT_EQ (impl().statusLine.isVisible(), c.newer != nullptr);
        saveScreenshot (captureScreen (window->getScreenBounds()), "app-update-box-closed-" + name + ".png");
        close();
    }
}

TEST_F (UpdateStatus, TheInstallQuestionWaitsForADialogOfTheUsers)
{
    ASSERT_TRUE (MakerSettings::update ([] (juce::PropertySet& file) {
        file.setValue ("kestrovane.linux.lastCheckTimeMs", juce::Time::currentTimeMillis());
    }));
    ASSERT_NO_FATAL_FAILURE (open());
    auto& self = impl();
    // A download ends while the user has a file dialog open: the guard is asked then.
    self.setBusy (true);
    auto proceeded = 0;
    self.updater->unsavedDocumentGuard ([&proceeded] { ++proceeded; });
    pumpMessages (300);
    EXPECT_EQ (proceeded, 0) << "nothing is asked over the dialog";
    self.setBusy (false);
    EXPECT_TRUE (pumpUntil ([&] { return proceeded == 1; }, 2000)) << "asked once the dialog is closed, not dropped";
    EXPECT_FALSE (window->getMainComponent().isEnabled()) << "the install holds the window from here on";
}
} // namespace
} // namespace kestrovane::testing
