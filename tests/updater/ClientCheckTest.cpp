#include "updater/UpdaterClient.h"

#include "kit/MakerSettings.h"
#include "tests/support/MessagePump.h"
#include "tests/updater/LoopbackHttps.h"
#include "tests/updater/SettingsHome.h"
#include "updater/UpdateWork.h"

#include <iostream>
#include <optional>
#include <thread>

using kestrovane::testing::LoopbackHttpsServer;
using orv::UpdaterClient;

namespace
{
const juce::String manifest = R"({ "product": "kestrovane", "kind": "app",
    "platforms": { "linux": { "version": "0.2.0", "url": "https://example.com/k.zip", "sha256": "ab" } } })";

class ClientCheck : public kestrovane::testing::SettingsHome
{
protected:
    static void SetUpTestSuite()
    {
        server = new LoopbackHttpsServer();
        server->files().getChildFile ("feed/kestrovane").createDirectory();
        server->files().getChildFile ("feed/kestrovane/update.json").replaceWithText (manifest, false, false, "\n");
    }

    static void TearDownTestSuite() { delete server; }

    // Runs one asynchronous check against the feed root and waits for its answer.
    static std::optional<orv::UpdateInfo> check (const juce::String& root, bool force)
    {
        UpdaterClient client ({ "kestrovane", "linux", "0.1.3", root, 86400000 }, nullptr);
        std::optional<orv::UpdateInfo> answer;
        client.checkForUpdateAsync ([&] (const orv::UpdateInfo& info) { answer = info; }, force);
        kestrovane::testing::pumpUntil ([&] { return answer.has_value(); }, 20000);
        return answer;
    }

    static LoopbackHttpsServer* server;
};

LoopbackHttpsServer* ClientCheck::server = nullptr;
} // namespace

TEST_F (ClientCheck, FetchesThenAnswersFromItsCacheWithinTheInterval)
{
    ASSERT_TRUE (server->isRunning());
    const auto fetched = check (server->url ("/files/feed"), false);
    ASSERT_TRUE (fetched.has_value());
    EXPECT_EQ (fetched->error, "");
    EXPECT_TRUE (fetched->available);
    EXPECT_EQ (fetched->version, "0.2.0");
    const auto settings = MakerSettings::read();
    EXPECT_EQ (settings->getValue ("kestrovane.linux.lastManifest"), manifest);
    EXPECT_TRUE (settings->getValue ("kestrovane.linux.lastCheckTimeMs").isNotEmpty());

    // Within the interval the cache answers: a root that reaches nothing is never asked.
    const auto cached = check ("https://127.0.0.1:" + juce::String (kestrovane::testing::closedLoopbackPort()), false);
    ASSERT_TRUE (cached.has_value());
    EXPECT_EQ (cached->version, "0.2.0");
    EXPECT_EQ (cached->error, "");

    // Forced, it asks.
    const auto forced = check ("https://127.0.0.1:" + juce::String (kestrovane::testing::closedLoopbackPort()), true);
    ASSERT_TRUE (forced.has_value());
    EXPECT_EQ (forced->error, "Could not contact the update server");
    EXPECT_EQ (forced->product, "kestrovane");
    EXPECT_EQ (forced->platform, "linux");
}

TEST_F (ClientCheck, ServerAnswersThatCarryNoManifest)
{
    ASSERT_TRUE (server->isRunning());
    struct Case
    {
        const char* root;
        const char* error;
    };
    for (const auto& c : { Case { "/status/404", "Update server returned HTTP 404" },
                           Case { "/body/0", "Update server returned an empty response" },
                           Case { "/redirect/6/files/feed", "Too many update redirects." } })
    {
        SCOPED_TRACE (c.root);
        const auto answer = check (server->url (c.root), true);
        ASSERT_TRUE (answer.has_value());
        EXPECT_EQ (answer->error, c.error);
        EXPECT_FALSE (answer->isUsable());
    }
    EXPECT_EQ (MakerSettings::read()->getValue ("kestrovane.linux.lastCheckTimeMs"), "") << "no failed check counts";
}

TEST_F (ClientCheck, AnAnswerNeverReachesAClientThatIsGone)
{
    ASSERT_TRUE (server->isRunning());
    bool called = false;
    {
        UpdaterClient client ({ "kestrovane", "linux", "0.1.3", server->url ("/files/feed"), 0 }, nullptr);
        client.checkForUpdateAsync ([&] (const orv::UpdateInfo&) { called = true; }, true);
    }
    kestrovane::testing::pumpMessages (1500);
    EXPECT_FALSE (called);
    EXPECT_EQ (MakerSettings::read()->getValue ("kestrovane.linux.lastManifest"), "");
}

TEST_F (ClientCheck, ItsFetchKeepsEveryRuleOfTheUpdatersOwn)
{
    ASSERT_TRUE (server->isRunning());
    const juce::String https = "An update URL (or redirect) is not an absolute HTTPS URL.";
    struct Case
    {
        const char* what;
        juce::String url;
        juce::String error; // empty: the manifest arrives
    };
    const Case cases[] = {
        { "the manifest", server->url ("/files/feed/kestrovane/update.json"), {} },
        { "plain HTTP", server->plainUrl ("/files/feed/kestrovane/update.json"), https },
        { "a redirect to plain HTTP", server->url ("/location/plain/files/feed/kestrovane/update.json"), https },
        { "a body cut without TLS's end", server->url ("/bare/nolength/files/feed/kestrovane/update.json"),
          "The update download is incomplete or has the wrong size." },
        { "a body above the manifest's limit", server->url ("/text/2000000"),
          "The update exceeds the download size limit." },
        { "no end at all", server->url ("/endless"), "The update exceeds the download size limit." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto result = UpdaterClient::fetchManifestText (c.url);
        std::cout << c.what << ": \"" << result.error << "\" after "
                  << (juce::Time::getMillisecondCounterHiRes() - start) << " ms" << std::endl;
        EXPECT_EQ (result.error, c.error);
        EXPECT_EQ (result.ok, c.error.isEmpty());
        EXPECT_EQ (result.body, c.error.isEmpty() ? manifest : juce::String());
    }

    // A cancel ends a fetch that waits for an answer.
    kestrovane::Work work;
    std::thread canceller ([&] {
        juce::Thread::sleep (300);
        work.cancel();
    });
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto cancelled = UpdaterClient::fetchManifestText (server->url ("/hang"), work);
    canceller.join();
    EXPECT_EQ (cancelled.error, "Update cancelled.");
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1300.0);
}
