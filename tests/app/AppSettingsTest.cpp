/*
 * Reads start settings from property sets and from a real file, checking the defaults, how bad
 * values are brought into range and where the settings file lives. The file test writes a value,
 * reads it back through a new settings object, then points XDG_CONFIG_HOME at its own folder,
 * clears it to see the fallback, and puts the old value back.
 */
#include "app/AppSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kestrovane
{
namespace
{
TEST (AppSettings, FirstStartDefaults)
{
    juce::PropertySet empty;
    const auto s = readStartSettings (empty);
    EXPECT_EQ (s.recentDocuments, juce::String());
    EXPECT_TRUE (s.snapToAxis);
    EXPECT_FALSE (s.edgeLabels);
    EXPECT_FALSE (s.axisLabels);
    EXPECT_EQ (s.defaultStyle, 0);
    EXPECT_TRUE (s.sidebarOpen);
    EXPECT_EQ (s.sidebarPage, 0);
}

TEST (AppSettings, StoredValuesOutOfRange)
{
    struct Case
    {
        const char* style;
        int expectedStyle;
        const char* page;
        int expectedPage;
    };
    // A style is held to 0..2, so 9 becomes 2 and -3 becomes 0, but a page outside 0..1 falls back
    // to 0: 7 gives 0, not 1. Text that is no number reads as style 0.
    const Case cases[] = { { "9", 2, "7", 0 }, { "-3", 0, "1", 1 }, { "1", 1, "0", 0 }, { "x", 0, "-1", 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.style);
        juce::PropertySet s;
        s.setValue (SettingsKeys::defaultStyle, c.style);
        s.setValue (SettingsKeys::sidebarPage, c.page);
        const auto read = readStartSettings (s);
        EXPECT_EQ (read.defaultStyle, c.expectedStyle);
        EXPECT_EQ (read.sidebarPage, c.expectedPage);
    }
}

TEST (AppSettings, FileOptions)
{
    const auto folder = juce::File::createTempFile ("settings");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("own.settings");
    {
        auto settings = openSettingsFile (file);
        EXPECT_EQ (settings->getFile(), file);
        // False is the opposite of the default, so reading it back below shows that it came from
        // the file.
        settings->setValue (SettingsKeys::snapToAxis, false);
        ASSERT_TRUE (settings->saveIfNeeded());
    }
    EXPECT_TRUE (juce::XmlDocument::parse (file) != nullptr);
    EXPECT_FALSE (readStartSettings (*openSettingsFile (file)).snapToAxis);
    EXPECT_EQ (openSettingsFile ({})->getFile(), defaultSettingsFile());
    const auto* saved = std::getenv ("XDG_CONFIG_HOME");
    // Copied into a string now, as setenv may invalidate the pointer that getenv returned.
    const juce::String restore = saved != nullptr ? saved : "";
    ::setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (defaultSettingsFile(), folder.getChildFile ("Kestrovane/Kestrovane.settings"));
    ::unsetenv ("XDG_CONFIG_HOME");
    EXPECT_EQ (defaultSettingsFile(), juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                          .getChildFile (".config/Kestrovane/Kestrovane.settings"));
    if (saved != nullptr)
        ::setenv ("XDG_CONFIG_HOME", restore.toRawUTF8(), 1);
    folder.deleteRecursively();
}

} // namespace
} // namespace kestrovane
