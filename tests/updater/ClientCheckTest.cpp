#include "updater/UpdaterClient.h"

#include "kit/MakerSettings.h"
#include "tests/support/MessagePump.h"
#include "tests/updater/LoopbackHttps.h"
#include "tests/updater/SettingsHome.h"

#include <optional>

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
                           Case { "/redirect/6/files/feed", "Could not contact the update server" } })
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
