/*
 * Points HOME and XDG_CONFIG_HOME into a new temporary folder before a test, then puts the saved
 * values back and deletes the folder.
 */
#include "tests/updater/SettingsHome.h"

#include <cstdlib>

namespace kestrovane::testing
{
namespace
{
// Copies the text, because a later setenv may overwrite what getenv points to; nullopt marks a
// variable that was unset, so restore removes it rather than leaving it empty.
std::optional<juce::String> read (const char* name)
{
    if (const auto* value = std::getenv (name))
        return juce::String (value);
    return std::nullopt;
}

void restore (const char* name, const std::optional<juce::String>& value)
{
    if (value)
        ::setenv (name, value->toRawUTF8(), 1);
    else
        ::unsetenv (name);
}
} // namespace

void SettingsHome::SetUp()
{
    // Saved before the assertion can fail: GoogleTest still calls TearDown after a failed SetUp.
    savedHome = read ("HOME");
    savedConfigHome = read ("XDG_CONFIG_HOME");
    home = juce::File::createTempFile ("updater-home");
    ASSERT_TRUE (home.createDirectory());
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", home.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
}

void SettingsHome::TearDown()
{
    restore ("HOME", savedHome);
    restore ("XDG_CONFIG_HOME", savedConfigHome);
    home.deleteRecursively();
}

juce::File SettingsHome::settingsFile() const
{
    return home.getChildFile ("config/Orvantle/Orvantle.settings");
}
} // namespace kestrovane::testing
