#include "updater/UpdaterClient.h"

#include "kit/MakerSettings.h"
#include "kit/Theme.h"
#include "tests/updater/SettingsHome.h"

#include <thread>

using kestrovane::testing::SettingsHome;
using orv::UpdaterClient;

namespace
{
constexpr juce::int64 day = 86400000;

UpdaterClient::Config configFor (const juce::String& product, juce::int64 interval = day)
{
    return { product, "linux", "0.1.3", "https://example.com/feed", interval };
}

void writeRaw (const juce::String& key, const juce::String& value)
{
    ASSERT_TRUE (MakerSettings::update ([&] (juce::PropertySet& file) { file.setValue (key, value); }));
}

juce::String readRaw (const juce::String& key)
{
    return MakerSettings::read()->getValue (key, "<none>");
}
} // namespace

TEST_F (SettingsHome, CheckIntervalCountsFromTheStoredTime)
{
    struct Case
    {
        const char* what;
        std::optional<juce::int64> storedAgo; // nothing: no stored time
        juce::int64 interval;
        bool within;
    };
    const Case cases[] = {
        { "first run", std::nullopt, day, false },
        { "a minute ago", 60000, day, true },
        { "just over a day ago", day + 1000, day, false },
        { "in the future", -day, day, true },
        { "no interval", 60000, 0, false },
        { "negative interval", 60000, -5, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        writeRaw ("kestrovane.linux.lastCheckTimeMs",
                  c.storedAgo ? juce::String (juce::Time::currentTimeMillis() - *c.storedAgo) : juce::String());
        EXPECT_EQ (UpdaterClient (configFor ("kestrovane", c.interval), nullptr).isWithinCheckInterval(), c.within);
    }

    // A time in the future counts as now, and is stored as now, so checks resume a day later.
    const auto decadeAhead = juce::Time::currentTimeMillis() + 3650 * day;
    writeRaw ("kestrovane.linux.lastCheckTimeMs", juce::String (decadeAhead));
    EXPECT_TRUE (UpdaterClient (configFor ("kestrovane"), nullptr).isWithinCheckInterval());
    EXPECT_NEAR ((double) readRaw ("kestrovane.linux.lastCheckTimeMs").getLargeIntValue(),
                 (double) juce::Time::currentTimeMillis(), 60000.0);

    writeRaw ("kestrovane.linux.lastCheckTimeMs", "0");
    EXPECT_FALSE (UpdaterClient (configFor ("kestrovane"), nullptr).isWithinCheckInterval()) << "a stored 0";

    UpdaterClient client (configFor ("kestrovane"), nullptr);
    writeRaw ("kestrovane.linux.lastCheckTimeMs", {});
    client.recordCheckTime();
    EXPECT_TRUE (client.isWithinCheckInterval());
    EXPECT_NEAR ((double) readRaw ("kestrovane.linux.lastCheckTimeMs").getLargeIntValue(),
                 (double) juce::Time::currentTimeMillis(), 60000.0);
    EXPECT_FALSE (UpdaterClient (configFor ("otherProduct"), nullptr).isWithinCheckInterval()) << "keys per product";
}

TEST_F (SettingsHome, SkippedVersionIsMatchedExactly)
{
    UpdaterClient client (configFor ("kestrovane"), nullptr);
    EXPECT_TRUE (client.shouldOfferVersion ("1.4.0"));
    client.skipVersion ("1.4.0");
    EXPECT_EQ (readRaw ("kestrovane.linux.lastSkippedVersion"), "1.4.0");

    struct Case
    {
        const char* version;
        bool offered;
    };
    for (const auto& c : { Case { "1.4.0", false }, Case { "1.4.1", true }, Case { "1.4.0 ", true },
                           Case { "1.4", true }, Case { "", true } })
    {
        SCOPED_TRACE (c.version);
        EXPECT_EQ (client.shouldOfferVersion (c.version), c.offered);
    }

    client.clearSkippedVersion();
    EXPECT_EQ (readRaw ("kestrovane.linux.lastSkippedVersion"), "");
    EXPECT_TRUE (client.shouldOfferVersion ("1.4.0"));
}

TEST_F (SettingsHome, AModeSavedAMomentEarlierSurvivesTheClientsWrites)
{
    auto client = std::make_unique<UpdaterClient> (configFor ("kestrovane"), nullptr);
    // The client has read the file before the appearance changes.
    EXPECT_FALSE (client->getSettings().containsKey ("kestrovane.themeMode"));
    ASSERT_TRUE (client->shouldOfferVersion ("1.0"));

    ASSERT_TRUE (Theme::saveMode ("kestrovane", Theme::ThemeMode::dark));
    client->recordCheckTime();
    client->skipVersion ("0.2.0");
    EXPECT_TRUE (client->getSettings().containsKey ("kestrovane.themeMode")) << "a fresh read each time";
    client.reset();

    EXPECT_EQ (Theme::loadMode ("kestrovane"), Theme::ThemeMode::dark);
    EXPECT_EQ (readRaw ("kestrovane.linux.lastSkippedVersion"), "0.2.0");
}

TEST_F (SettingsHome, AnUnreadableFileIsNeitherReplacedNorTakenForSettings)
{
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (settingsFile().replaceWithText ("<PROPERTIES><VALUE name=\"half"));
    UpdaterClient client (configFor ("kestrovane"), nullptr);
    client.skipVersion ("0.2.0");
    client.recordCheckTime();
    EXPECT_TRUE (client.shouldOfferVersion ("0.2.0"));
    EXPECT_FALSE (client.isWithinCheckInterval());
    EXPECT_EQ (settingsFile().loadFileAsString(), "<PROPERTIES><VALUE name=\"half");
}

TEST_F (SettingsHome, TwoProcessesAndTwoThreadsLoseNoKey)
{
    constexpr int count = 60;
    juce::ChildProcess writer;
    ASSERT_TRUE (
        writer.start (juce::StringArray { KESTROVANE_UPDATER_SETTINGS_WRITER, juce::String (count), "process" }, 0));

    // Both threads keep writing while the other process does, at least count times each.
    std::atomic<bool> writerDone { false };
    std::atomic<int> clientWrites { 0 };
    std::atomic<int> themeWrites { 0 };
    std::atomic<bool> failed { false };
    std::thread client ([&] {
        for (int i = 0; i < count || !writerDone; ++i, ++clientWrites)
            UpdaterClient (configFor ("client" + juce::String (i)), nullptr).skipVersion ("2." + juce::String (i));
    });
    std::thread theme ([&] {
        for (int i = 0; i < count || !writerDone; ++i, ++themeWrites)
            if (!Theme::saveMode ("theme" + juce::String (i), Theme::ThemeMode::dark))
                failed = true;
    });
    const auto finished = writer.waitForProcessToFinish (60000);
    writerDone = true;
    client.join();
    theme.join();
    ASSERT_TRUE (finished);
    ASSERT_EQ (writer.getExitCode(), 0u);
    EXPECT_FALSE (failed);

    const auto file = MakerSettings::read();
    int lost = 0;
    for (int i = 0; i < count; ++i)
        lost += file->getValue ("process" + juce::String (i) + ".linux.lastSkippedVersion") == "1." + juce::String (i)
                    ? 0
                    : 1;
    for (int i = 0; i < clientWrites; ++i)
        lost += file->getValue ("client" + juce::String (i) + ".linux.lastSkippedVersion") == "2." + juce::String (i)
                    ? 0
                    : 1;
    for (int i = 0; i < themeWrites; ++i)
        lost += file->getValue ("theme" + juce::String (i) + ".themeMode") == "dark" ? 0 : 1;
    EXPECT_EQ (lost, 0) << "of " << count << " + " << clientWrites.load() << " + " << themeWrites.load() << " writes";
}
