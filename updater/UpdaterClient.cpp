/*
 * Fetches one product's release manifest, turns it into an UpdateInfo for one platform and judges
 * whether its release is newer than the running version. checkForUpdateAsync answers from the
 * manifest cached in the settings file while the check interval lasts, and otherwise downloads it
 * on a launched thread that posts the result back to the message thread, where the text and the
 * check time are stored. Manifest text is evaluated the same way on both routes: parsed, overlaid
 * with the configured identity, then shown to the veto, which can only withdraw an offer. The
 * fetch threads share one cancel record with the client and reach the client itself only through a
 * weak reference tested on the message thread.
 */
#include "updater/UpdaterClient.h"

#include "kit/MakerSettings.h"
#include "updater/HttpsFetch.h"

#include <juce_events/juce_events.h>

#include <bit>
#include <cmath>
#include <utility>

namespace orv
{
namespace
{
constexpr juce::int64 manifestLimit = 1048576;
// These follow getSettingsKeyPrefix in the file; after a rename, values saved under the old key
// read as absent.
const char* const lastCheckTimeKey = "lastCheckTimeMs";
const char* const lastSkippedVersionKey = "lastSkippedVersion";
const char* const lastManifestKey = "lastManifest";

// The member of an object named after a platform; an empty name (which JUCE cannot make an Identifier
// of) names nothing.
juce::var member (const juce::var& object, const juce::String& name)
{
    // A name the object lacks also gives a void var, so callers can go straight to isObject or
    // toString.
    return name.isEmpty() ? juce::var() : object[juce::Identifier (name)];
}

// Both the same number of the same type, to the bit (var's own comparison converts and rounds).
bool isSameNumber (const juce::var& a, const juce::var& b)
{
    if (a.isInt() && b.isInt())
        return (int) a == (int) b;
    if (a.isInt64() && b.isInt64())
        return (juce::int64) a == (juce::int64) b;
    // Comparing bits keeps 0.0 and -0.0 apart, which == would call equal although their texts may
    // differ.
    if (a.isDouble() && b.isDouble())
        return std::bit_cast<juce::uint64> ((double) a) == std::bit_cast<juce::uint64> ((double) b);
    if (a.isBool() && b.isBool())
        return (bool) a == (bool) b;
    // Texts, voids and mixed types end here: an int 1 and a double 1.0 need not have the same
    // text, so they must not share one.
    return false;
}

// Tells a member that is present but empty or null from one that is absent, which reading its
// value cannot.
bool hasMember (const juce::var& object, const char* name)
{
    return object.hasProperty (juce::Identifier (name));
}

// Every member name that parseManifest looks up, at any level, but the platform's; the reader keeps no
// other member.
const char* const namesRead[] = { "product", "kind", "name",   "notes_url", "platforms",          "installer",
                                  "version", "url",  "sha256", "size",      "notes_markdown_url", "formats" };

// "size" as a byte count: a whole number, in JSON or as decimal digits in a text; none, absent or null
// (which JUCE reads as void), is 0; nothing for anything else. JUCE reads a word as 0 bytes, a fraction
// as its whole part and true as 1, and each was then offered.
std::optional<juce::int64> readSize (const juce::var& entry)
{
    const auto value = entry["size"];
    if (value.isVoid())
        return 0;
    if (value.isInt() || value.isInt64())
    {
        // A negative count is refused, while 0 is accepted and means the same as no size.
        const auto size = static_cast<juce::int64> (value);
        return size >= 0 ? std::optional (size) : std::nullopt;
    }
    // At most 18 digits, so the value fits a 64-bit integer.
    const auto text = value.isString() ? value.toString() : juce::String();
    // A fraction or a bool left text empty above, so 1.5 and true are refused here along with ""
    // and "12 MB".
    if (text.isEmpty() || text.length() > 18 || !text.containsOnly ("0123456789"))
        return std::nullopt;
    return text.getLargeIntValue();
}

// A version text taken apart for compareVersions: "1.2.0-beta.1" gives the numbers 1, 2, 0 and the
// suffix "beta.1".
struct VersionParts
{
    juce::StringArray numbers;
    juce::String suffix;
    bool hasSuffix = false;
};

VersionParts splitVersion (const juce::String& text)
{
    const auto trimmed = text.trim();
    VersionParts parts;
    parts.suffix = trimmed.fromFirstOccurrenceOf ("-", false, false);
    // "1.2-" has an empty suffix, as "1.2" has.
    parts.hasSuffix = parts.suffix.isNotEmpty();
    parts.numbers.addTokens (trimmed.upToFirstOccurrenceOf ("-", false, false), ".", {});
    // Doubled dots add no component: "1..2" compares as 1.2, not as 1.0.2.
    parts.numbers.removeEmptyStrings (true);
    return parts;
}

// Shown in the offer's question, so only what reads the same in any direction and font: a version longer
// than this, or with any other character, is refused.
constexpr int maxVersionLength = 64;

// An empty version passes. parseManifest then returns an info without an error, which isUsable
// refuses for its empty version and isNewerVersion never calls newer.
bool isShowableVersion (const juce::String& version)
{
    return version.length() <= maxVersionLength &&
           version.containsOnly ("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz.+-");
}

// A component's leading integer, as getIntValue reads it, as decimal digits without leading zeros: compared
// by length and then digit by digit, so components of any size neither wrap nor saturate.
juce::String leadingDigits (const juce::String& token)
{
    auto text = token.trimStart();
    if (text.startsWithChar ('+'))
        text = text.substring (1);
    // "007b" gives "7", while "0", "rc" and a missing component all give an empty text and so
    // compare as equal.
    return text.initialSectionContainingOnly ("0123456789").trimCharactersAtStart ("0");
}

int compareComponents (const juce::String& a, const juce::String& b)
{
    const auto x = leadingDigits (a);
    const auto y = leadingDigits (b);
    // Without leading zeros the longer number is the larger one: "10" beats "9" here, before any
    // digit is compared.
    if (x.length() != y.length())
        return x.length() < y.length() ? -1 : 1;
    // Both have the same number of digits now, so text order is number order.
    const auto order = x.compare (y);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

juce::int64 now()
{
    return juce::Time::currentTimeMillis();
}
} // namespace

// Does not look at available: a manifest that describes the running version is usable and offers
// nothing. The info made for an empty cache has no error either, so the version has to be tested
// too.
bool UpdateInfo::isUsable() const
{
    return error.isEmpty() && version.isNotEmpty();
}

UpdaterClient::UpdaterClient (Config configToUse, Veto* vetoToUse)
    : config (std::move (configToUse))
    , veto (vetoToUse)
{}

UpdaterClient::~UpdaterClient()
{
    // Cleared before the rest is torn down, so a result already queued on the message thread finds
    // no client and drops its callback.
    masterReference.clear();
    // The launched threads hold their own reference to this record, so it stays valid for them
    // after the client is gone.
    fetches->cancel();
    settings.reset();
}

juce::String UpdaterClient::getManifestUrl() const
{
    // A root ending in "/feed//" and the product "abc" give an address ending in
    // "/feed/abc/update.json".
    auto root = config.feedBaseUrl.trim();
    while (root.endsWithChar ('/'))
        root = root.dropLastCharacters (1);
    return root + "/" + config.product + "/update.json";
}

// Returns at the first problem with error set; what was read before it stays in the info, and
// available, set last, is still false. A missing text member is no problem in itself and reads as
// empty.
UpdateInfo UpdaterClient::parseManifest (const juce::String& text, const juce::String& platform,
                                         const juce::String& currentVersion)
{
    UpdateInfo info;
    info.platform = platform;
    info.currentVersion = currentVersion;

    // A member looked up below but missing from this list would read as absent. The platform is
    // added because it names a member of both "platforms" and "installer".
    juce::StringArray names (namesRead, (int) std::size (namesRead));
    names.addIfNotAlreadyThere (platform);
    const auto parsed = parseManifestJson (text, names);
    if (!parsed || !parsed->isObject())
    {
        info.error = "Could not parse the update manifest";
        return info;
    }
    const auto& json = *parsed;

    info.product = json["product"].toString();
    info.kind = json["kind"].toString();
    info.name = json["name"].toString();
    info.notesUrl = json["notes_url"].toString();

    const auto platforms = json["platforms"];
    if (!platforms.isObject())
    {
        info.error = "Update manifest has no platforms block";
        return info;
    }

    const auto entry = member (platforms, platform);
    if (!entry.isObject())
    {
        info.error = "No release published for platform: " + platform;
        return info;
    }

    info.version = entry["version"].toString();
    if (!isShowableVersion (info.version))
    {
        info.error = "Update manifest has an invalid version";
        return info;
    }
    info.url = entry["url"].toString();
    info.sha256 = entry["sha256"].toString();
    // Presence decides, not content: a platform entry with an empty notes_url replaces the
    // top-level one with nothing.
    if (hasMember (entry, "notes_url"))
        info.notesUrl = entry["notes_url"].toString();
    if (hasMember (entry, "notes_markdown_url"))
        info.notesMarkdownUrl = entry["notes_markdown_url"].toString();

    // An optional that holds 0 still counts as a size; only an invalid one ends the parse.
    const auto size = readSize (entry);
    if (!size)
    {
        info.error = "Update manifest has an invalid size";
        return info;
    }
    info.size = *size;

    // Anything but an array, or no such member, leaves the list empty without an error.
    if (const auto* formats = entry["formats"].getArray())
    {
        info.formats.ensureStorageAllocated (formats->size());
        // toString makes a number's text anew each time: a list that repeats one number shares its text.
        juce::var last;
        juce::String lastText;
        for (const auto& format : *formats)
        {
            // For 44100, 44100, 48000 this makes two texts for three entries. The first entry
            // always gets its own, as last starts void and a void is never the same number.
            if (!isSameNumber (format, last))
            {
                last = format;
                lastText = format.toString();
            }
            info.formats.add (lastText);
        }
    }

    // A top-level block with one text per platform, apart from the platform entry; it may be
    // missing.
    const auto installer = json["installer"];
    if (installer.isObject())
        info.installer = member (installer, platform).toString();

    // Judged by version alone; the veto is asked later, in evaluateParsedManifest.
    info.available = isNewerVersion (info.version, currentVersion);
    return info;
}

// Replaces even the product the manifest named, and gives an info that was never parsed, as after
// a failed fetch, the same identity.
UpdateInfo UpdaterClient::withConfiguredIdentity (UpdateInfo info) const
{
    info.product = config.product;
    info.platform = config.platform;
    info.currentVersion = config.currentVersion;
    return info;
}

UpdateInfo UpdaterClient::evaluateManifest (const juce::String& text) const
{
    return evaluateParsedManifest (parseManifest (text, config.platform, config.currentVersion));
}

UpdateInfo UpdaterClient::evaluateParsedManifest (UpdateInfo parsed) const
{
    auto info = withConfiguredIdentity (std::move (parsed));
    // The veto is asked only about a newer release and after the identity is filled in, so it sees
    // the configured product and platform.
    if (info.available && veto != nullptr && !veto->allowsUpdate (info))
        info.available = false;
    return info;
}

// Numbers decide first: "1.10" is newer than "1.9", and "1.2" equals "1.2.0". Only when they are
// all equal does the suffix count.
int UpdaterClient::compareVersions (const juce::String& a, const juce::String& b)
{
    const auto left = splitVersion (a);
    const auto right = splitVersion (b);
    const auto count = juce::jmax (left.numbers.size(), right.numbers.size());
    for (int i = 0; i < count; ++i)
    {
        // A missing token reads as an empty text, whose value is 0.
        if (const auto order = compareComponents (left.numbers[i], right.numbers[i]); order != 0)
            return order;
    }

    if (!left.hasSuffix && !right.hasSuffix)
        return 0;
    // A suffix marks the older of two equal numbers: "1.2-beta" comes before "1.2".
    if (!right.hasSuffix)
        return -1;
    if (!left.hasSuffix)
        return 1;
    // Suffixes are ordered as plain text, so "beta" comes before "rc".
    const auto order = left.suffix.compare (right.suffix);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool UpdaterClient::isNewerVersion (const juce::String& candidate, const juce::String& current)
{
    if (candidate.trim().isEmpty())
        return false;
    // With no known running version, every candidate that has a text counts as newer.
    if (current.trim().isEmpty())
        return true;
    return compareVersions (candidate, current) > 0;
}

juce::String UpdaterClient::getSettingsKeyPrefix() const
{
    return config.product + "." + config.platform + ".";
}

// Reads the file anew and leaves the settings member alone, so a reference handed out by
// getSettings stays valid. An absent key gives an empty text.
juce::String UpdaterClient::readSetting (const juce::String& suffix) const
{
    return MakerSettings::read()->getValue (getSettingsKeyPrefix() + suffix, {});
}

// All pairs go into one update, so a manifest and its check time are stored together.
void UpdaterClient::writeSettings (const juce::StringPairArray& values)
{
    const auto prefix = getSettingsKeyPrefix();
    // A setting that cannot be written is lost, as a missing file reads as no setting.
    [[maybe_unused]] const auto saved = MakerSettings::update ([&] (juce::PropertySet& file) {
        for (int i = 0; i < values.size(); ++i)
            file.setValue (prefix + values.getAllKeys()[i], values.getAllValues()[i]);
    });
}

bool UpdaterClient::isWithinCheckInterval()
{
    if (config.checkIntervalMs <= 0)
        return false;
    const auto stored = readSetting (lastCheckTimeKey).getLargeIntValue();
    // An absent or unreadable time gives 0, which means no check was recorded.
    if (stored <= 0)
        return false;
    const auto current = now();
    // Otherwise current - stored would be negative, and so below the interval, until the clock
    // caught up with the stored time.
    if (stored > current)
    {
        recordCheckTime();
        return true;
    }
    // With an interval of 1000 and a stored time of 5000, 5999 is still within it and 6000 is not.
    return current - stored < config.checkIntervalMs;
}

void UpdaterClient::recordCheckTime()
{
    juce::StringPairArray values;
    values.set (lastCheckTimeKey, juce::String (now()));
    writeSettings (values);
}

bool UpdaterClient::shouldOfferVersion (const juce::String& version) const
{
    const auto skipped = readSetting (lastSkippedVersionKey);
    // Compares texts, not versions: skipping "1.2" does not skip "1.2.0".
    return !(skipped.isNotEmpty() && skipped == version);
}

void UpdaterClient::skipVersion (const juce::String& version)
{
    juce::StringPairArray values;
    values.set (lastSkippedVersionKey, version);
    writeSettings (values);
}

void UpdaterClient::clearSkippedVersion()
{
    juce::StringPairArray values;
    // An empty text stands for no skipped version; the key itself stays in the file.
    values.set (lastSkippedVersionKey, {});
    writeSettings (values);
}

juce::PropertiesFile& UpdaterClient::getSettings()
{
    settings = MakerSettings::read();
    return *settings;
}

bool UpdaterClient::isManifestOutdated (const juce::String& manifestText) const
{
    if (manifestText.isEmpty() || config.currentVersion.trim().isEmpty())
        return false;
    const auto parsed = parseManifest (manifestText, config.platform, config.currentVersion);
    // A text that yields no version, because it is unreadable or lacks this platform, counts as
    // outdated, so the cache is not trusted to answer and a new fetch follows.
    if (parsed.version.trim().isEmpty())
        return true;
    return compareVersions (config.currentVersion, parsed.version) > 0;
}

void UpdaterClient::checkForUpdateAsync (std::function<void (const UpdateInfo&)> callback, bool force)
{
    if (!callback)
        return;

    const juce::WeakReference<UpdaterClient> client (this);
    // force is tested first, so a forced check neither reads nor corrects the stored time.
    if (!force && isWithinCheckInterval())
    {
        const auto cached = readSetting (lastManifestKey);
        const auto refetch =
            cached.isNotEmpty() && config.currentVersion.trim().isNotEmpty() && isManifestOutdated (cached);
        if (!refetch)
        {
            // Within the interval but with nothing cached, the answer is an info with neither an
            // offer nor an error.
            const auto info = withConfiguredIdentity (cached.isEmpty() ? UpdateInfo() : evaluateManifest (cached));
            // Posted even though the answer is ready, so the callback never runs inside
            // checkForUpdateAsync.
            juce::MessageManager::callAsync ([client, info, callback] {
                if (client != nullptr)
                    callback (info);
            });
            return;
        }
    }

    // Built here because the thread must not touch the client; it gets copies and merely passes
    // the weak reference on.
    const auto url = getManifestUrl();
    juce::Thread::launch ([client, url, callback, work = fetches] {
        const auto result = fetchManifestText (url, *work);
        juce::MessageManager::callAsync ([client, result, callback] {
            auto* self = client.get();
            if (self == nullptr)
                return;
            // Only a successful fetch stores a time, so after a failure the next check is not held
            // back by it. The text is stored before it is evaluated, whatever it turns out to
            // hold.
            if (result.ok)
            {
                juce::StringPairArray values;
                values.set (lastManifestKey, result.body);
                values.set (lastCheckTimeKey, juce::String (now()));
                self->writeSettings (values);
                callback (self->evaluateManifest (result.body));
                return;
            }
            auto info = self->withConfiguredIdentity ({});
            info.error = result.error;
            callback (info);
        });
    });
}

UpdaterClient::FetchResult UpdaterClient::fetchManifestText (const juce::String& url)
{
    // Nobody else holds this record, so a fetch started this way cannot be cancelled.
    kestrovane::Work work;
    return fetchManifestText (url, work);
}

UpdaterClient::FetchResult UpdaterClient::fetchManifestText (const juce::String& url, kestrovane::Work& work)
{
    juce::MemoryOutputStream body;
    try
    {
        kestrovane::fetchHttps (url, body, manifestLimit, work, 0);
    }
    catch (const kestrovane::Failure& failure)
    {
        // The client's own sentences where they say what happened; the fetch's where those say more.
        auto error = failure.message;
        // Matched by the fetch's exact wording: if a sentence changes there, it passes through
        // here as it is. "Update server returned HTTP 404." only loses its full stop.
        if (error == "Could not connect securely to the update server.")
            error = "Could not contact the update server";
        else if (error.startsWith ("Update server returned HTTP "))
            error = error.trimCharactersAtEnd (".");
        else if (body.getDataSize() == 0 && error == "The update download is incomplete or has the wrong size.")
            error = "Update server returned an empty response";
        return { false, {}, error };
    }

    const auto text = manifestTextFrom (body.getData(), body.getDataSize());
    if (!text)
        return { false, {}, "Could not parse the update manifest" };
    // A body of white space has bytes, so the empty-body case above does not cover it.
    if (text->trim().isEmpty())
        return { false, {}, "Update server returned an empty response" };
    return { true, *text, {} };
}
} // namespace orv
