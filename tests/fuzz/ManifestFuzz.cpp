// Arbitrary text as an update manifest: parsing must refuse or read any text without crashing,
// hanging or undefined behaviour; the manifest reader refuses what JUCE's JSON parser refuses and reads
// every member it keeps as that parser does; a version it reads may go into the offer, so it is short and
// only of letters, digits, dots, pluses and dashes; and comparing versions is an order: a version equals
// itself, and swapping the two sides turns the answer round.

#include "tests/updater/JuceJsonReading.h"
#include "updater/UpdaterClient.h"

#include <cstdio>
#include <cstdlib>

namespace
{
[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "manifest: %s\n", what);
    std::abort();
}

// JUCE's parser runs only on what its limits let through: beyond them it has undefined behaviour.
void checkReading (const juce::String& text)
{
    if (!orv::isWithinJsonParserLimits (text))
        return;
    const juce::StringArray names { "product", "kind", "platforms", "windows", "linux", "version", "size", "formats" };
    const auto read = orv::parseManifestJson (text, names);
    const auto expected = kestrovane::testing::juceReading (text, names);
    if (read.has_value() != expected.has_value())
        fail (read ? "the reader read what JUCE's parser refuses" : "the reader refused what JUCE's parser reads");
    if (read && !kestrovane::testing::sameValue (*read, *expected))
        fail ("the reader read another value than JUCE's parser");
}

void checkOrder (const juce::String& a, const juce::String& b)
{
    if (orv::UpdaterClient::compareVersions (a, a) != 0)
        fail ("a version differs from itself");
    if (orv::UpdaterClient::compareVersions (a, b) != -orv::UpdaterClient::compareVersions (b, a))
        fail ("the comparison is not antisymmetric");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;
    // As the updater takes a downloaded body: broken UTF-8 never becomes a String.
    const auto body = orv::manifestTextFrom (data, size);
    if (!body)
        return 0;
    const auto& text = *body;
    checkReading (text);

    for (const auto* platform : { "windows", "linux" })
    {
        const auto info = orv::UpdaterClient::parseManifest (text, platform, "0.1.3");
        if (info.error.isNotEmpty() && info.available)
            fail ("a refused manifest offers a release");
        if (info.isUsable())
        {
            if (info.version.length() > 64)
                fail ("a version longer than 64 characters was read");
            for (const auto c : info.version)
                if (!juce::CharacterFunctions::isLetterOrDigit (c) || c > 0x7F)
                    if (c != '.' && c != '+' && c != '-')
                        fail ("a version with a character that could change how the offer reads was read");
            checkOrder (info.version, "0.1.3");
            if (info.size < 0)
                fail ("a negative size was read");
        }
    }

    // The text itself as two versions, split at its middle line break.
    const auto first = text.upToFirstOccurrenceOf ("\n", false, false);
    checkOrder (first, text.fromFirstOccurrenceOf ("\n", false, false));
    return 0;
}
