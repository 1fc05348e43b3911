#pragma once

#include "updater/ManifestJson.h"
#include "updater/UpdateWork.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <optional>

namespace orv
{
// What one manifest says about the configured product and platform.
struct UpdateInfo
{
    bool available = false; // the manifest's version is newer than the running one
    juce::String product;
    juce::String kind;
    juce::String name;
    juce::String platform;
    juce::String currentVersion;
    juce::String version;
    juce::String url;
    juce::String notesUrl;
    juce::String notesMarkdownUrl;
    juce::String sha256;
    juce::String installer;
    juce::String error; // why the manifest is unusable; empty when it is usable
    juce::int64 size = 0; // bytes of the release archive; 0 when not given
    juce::StringArray formats;

    bool isUsable() const;
};

/*  The maker's client of its release feed, for one product on one platform: builds the manifest address,
    turns a manifest into an UpdateInfo, compares version texts, and keeps the time of the last successful
    check and a skipped version in the maker-wide settings file, under the keys product + "." + platform
    + "." + "lastCheckTimeMs" / "lastSkippedVersion" / "lastManifest".

    The settings file is shared with the appearance setting and the maker's other products: every write is
    one read-modify-write through the kit's MakerSettings::update, and nothing here keeps a copy that could
    later be saved over another writer's keys. A write that fails is lost silently.

    Message thread, except parseManifest (any thread) and the fetch thread of checkForUpdateAsync.
*/
class UpdaterClient
{
public:
    struct Config
    {
        juce::String product;
        juce::String platform;
        juce::String currentVersion;
        juce::String feedBaseUrl;
        juce::int64 checkIntervalMs = 0; // 0 or less: no interval between automatic checks
    };

    // Decides, after a newer release was found, whether it may be offered.
    class Veto
    {
    public:
        virtual ~Veto() = default;
        virtual bool allowsUpdate (const UpdateInfo& info) = 0;
    };

    struct FetchResult
    {
        bool ok = false;
        juce::String body;
        juce::String error;
    };

    // The veto is not owned and may be null.
    UpdaterClient (Config config, Veto* veto);
    ~UpdaterClient();

    // The feed root without trailing slashes + "/" + product + "/update.json".
    juce::String getManifestUrl() const;

    // Never throws; a problem is reported in the info's error. Any thread.
    static UpdateInfo parseManifest (const juce::String& text, const juce::String& platform,
                                     const juce::String& currentVersion);
    // parseManifest for the configured platform and version, with the configured product and the veto.
    UpdateInfo evaluateManifest (const juce::String& text) const;
    // The same for what parseManifest has read, on any thread, for the configured platform and version.
    UpdateInfo evaluateParsedManifest (UpdateInfo parsed) const;

    // Negative, 0 or positive as a is older than, the same as or newer than b.
    static int compareVersions (const juce::String& a, const juce::String& b);
    static bool isNewerVersion (const juce::String& candidate, const juce::String& current);

    // True when a successful check was recorded less than the interval ago. A time in the future (a clock
    // set back) is stored again as now, so that checks resume once the interval has passed.
    bool isWithinCheckInterval();
    void recordCheckTime();
    bool shouldOfferVersion (const juce::String& version) const;
    void skipVersion (const juce::String& version);
    void clearSkippedVersion();

    juce::String getSettingsKeyPrefix() const;
    // A fresh read of the settings file, valid until the next call. It never saves itself: writes go
    // through the operations above.
    juce::PropertiesFile& getSettings();

    // True when the running version has moved past the release the manifest text describes.
    bool isManifestOutdated (const juce::String& manifestText) const;

    // Checks on a thread of its own (or answers from the cached manifest within the interval unless
    // forced) and calls back on the message thread, never after the client is gone: destroying the client
    // ends its fetch.
    void checkForUpdateAsync (std::function<void (const UpdateInfo&)> callback, bool force);
    // The manifest over the updater's own HTTPS fetch (kestrovane::fetchHttps): HTTPS at every hop, at most
    // 1 MiB, a body without a length only when TLS ended it, 60 s in all. Any thread; work cancels it.
    static FetchResult fetchManifestText (const juce::String& url);
    static FetchResult fetchManifestText (const juce::String& url, kestrovane::Work& work);

private:
    juce::String readSetting (const juce::String& suffix) const;
    void writeSettings (const juce::StringPairArray& values);
    UpdateInfo withConfiguredIdentity (UpdateInfo info) const;

    Config config;
    Veto* veto;
    std::unique_ptr<juce::PropertiesFile> settings;
    // Shared with the fetch thread of every asynchronous check, which may outlive the client.
    std::shared_ptr<kestrovane::Work> fetches = std::make_shared<kestrovane::Work>();

    JUCE_DECLARE_WEAK_REFERENCEABLE (UpdaterClient)
    JUCE_DECLARE_NON_COPYABLE (UpdaterClient)
};
} // namespace orv
