/*
 * Stores the theme mode as a word in the shared settings, under a key of its own for each
 * application. saveMode() and loadMode() build that key with modeKey() and convert through the two
 * string functions.
 */
#include "kit/MakerSettings.h"
#include "kit/Theme.h"

namespace Theme
{
namespace
{
juce::String modeKey (const juce::String& appKey)
{
    return appKey + ".themeMode";
}
} // namespace

std::unique_ptr<juce::PropertiesFile> openSettingsFile()
{
    return MakerSettings::open();
}

juce::String modeToString (ThemeMode mode)
{
    switch (mode)
    {
        case ThemeMode::light:
            return "light";
        case ThemeMode::dark:
            return "dark";
        case ThemeMode::system:
            break;
    }
    return "system";
}

// Forgiving about case and outer spaces, so " Dark " reads as dark. Anything else, the empty
// default of a missing key included, becomes system.
ThemeMode modeFromString (const juce::String& text)
{
    const auto word = text.trim().toLowerCase();
    if (word == "light")
        return ThemeMode::light;
    if (word == "dark")
        return ThemeMode::dark;
    return ThemeMode::system;
}

ThemeMode loadMode (const juce::String& appKey)
{
    return modeFromString (MakerSettings::read()->getValue (modeKey (appKey), {}));
}

bool saveMode (const juce::String& appKey, ThemeMode mode)
{
    // The same one read-modify-write as the update client's, so neither saves over the other's keys.
    return MakerSettings::update (
        [&] (juce::PropertySet& settings) { settings.setValue (modeKey (appKey), modeToString (mode)); });
}
} // namespace Theme
