/*
 * Checks where Theme stores its mode, how stored text is read back, and that saving spares keys
 * written by others. The fixture redirects the environment variables that decide the location to a
 * temporary folder, and each helper opens the settings file anew, so what the tests compare has
 * gone through the disk. The last tests cover a second process saving at the same time and saves
 * that have to fail without damage.
 */
#include "kit/Theme.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace
{
// Points HOME and XDG_CONFIG_HOME at a fresh folder for the test, so the user's settings are never touched.
class SettingsHome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The old values are taken before anything is overwritten. The environment belongs to the
        // whole process, so later tests would otherwise inherit the temporary folder.
        saved = { read ("HOME"), read ("XDG_CONFIG_HOME") };
        home = juce::File::createTempFile ("kit-home");
        ASSERT_TRUE (home.createDirectory());
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setConfigHome (home.getChildFile ("config").getFullPathName());
    }

    void TearDown() override
    {
        restore ("HOME", saved.first);
        restore ("XDG_CONFIG_HOME", saved.second);
        home.deleteRecursively();
    }

    // An empty optional unsets the variable, which differs from setting it to an empty string; the
    // location test needs both.
    static void setConfigHome (const std::optional<juce::String>& value) { restore ("XDG_CONFIG_HOME", value); }

    juce::File settingsFile() const { return home.getChildFile ("config/Orvantle/Orvantle.settings"); }

    // A failed ASSERT_TRUE in here returns from this helper only; the calling test is marked as
    // failed but runs on.
    static void writeRaw (const juce::String& key, const juce::String& value)
    {
        auto file = Theme::openSettingsFile();
        file->setValue (key, value);
        ASSERT_TRUE (file->saveIfNeeded());
    }

    static juce::String readRaw (const juce::String& key)
    {
        // The fallback text tells a missing key from one stored with an empty value.
        return Theme::openSettingsFile()->getValue (key, "<none>");
    }

    juce::File home;

private:
    static std::optional<juce::String> read (const char* name)
    {
        // The text is copied because the pointer from getenv may stop being valid once setenv
        // changes the environment.
        if (const auto* value = std::getenv (name))
            return juce::String (value);
        return std::nullopt;
    }

    static void restore (const char* name, const std::optional<juce::String>& value)
    {
        if (value)
            ::setenv (name, value->toRawUTF8(), 1);
        else
            ::unsetenv (name);
    }

    std::pair<std::optional<juce::String>, std::optional<juce::String>> saved;
};
} // namespace

TEST_F (SettingsHome, FileLiesInTheXdgConfigFolder)
{
    struct Case
    {
        std::optional<juce::String> configHome;
        juce::String expected; // relative to the home folder
    };
    // Only the absolute folder is used as given. The unset, empty and relative values all fall
    // back to .config under HOME.
    const Case cases[] = {
        { home.getChildFile ("elsewhere").getFullPathName(), "elsewhere/Orvantle/Orvantle.settings" },
        { std::nullopt, ".config/Orvantle/Orvantle.settings" },
        { juce::String(), ".config/Orvantle/Orvantle.settings" },
        // The XDG rules ignore a relative folder.
        { juce::String ("relative/config"), ".config/Orvantle/Orvantle.settings" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.configHome.value_or ("(unset)"));
        setConfigHome (c.configHome);
        EXPECT_EQ (Theme::openSettingsFile()->getFile(), home.getChildFile (c.expected));
    }
}

TEST_F (SettingsHome, SavedModeLoadsBackAsText)
{
    for (const auto mode : { Theme::ThemeMode::dark, Theme::ThemeMode::light, Theme::ThemeMode::system })
    {
        SCOPED_TRACE (Theme::modeToString (mode));
        ASSERT_TRUE (Theme::saveMode ("kestrovane", mode));
        EXPECT_EQ (Theme::loadMode ("kestrovane"), mode);
        EXPECT_EQ (readRaw ("kestrovane.themeMode"), Theme::modeToString (mode));
    }
    EXPECT_TRUE (settingsFile().existsAsFile());
    // The settings must not also land directly under the home folder.
    EXPECT_FALSE (home.getChildFile ("Orvantle").exists());
}

TEST_F (SettingsHome, StoredTextsLoadTrimmedAndCaseBlind)
{
    EXPECT_EQ (Theme::loadMode ("kestrovane"), Theme::ThemeMode::system) << "no file yet";

    struct Case
    {
        const char* stored;
        Theme::ThemeMode mode;
    };
    // Spaces and case are ignored, so "  DARK " loads as dark. Unknown and empty texts fall back
    // to system, the same result as a missing file or key.
    const Case cases[] = {
        { "  DARK ", Theme::ThemeMode::dark },
        { "Light", Theme::ThemeMode::light },
        { "sepia", Theme::ThemeMode::system },
        { "", Theme::ThemeMode::system },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        writeRaw ("kestrovane.themeMode", c.stored);
        EXPECT_EQ (Theme::loadMode ("kestrovane"), c.mode);
    }
    EXPECT_EQ (Theme::loadMode ("otherProduct"), Theme::ThemeMode::system) << "missing key";
}

TEST_F (SettingsHome, SaveKeepsKeysOfOtherWriters)
{
    // The update client keeps its own keys in the same file.
    writeRaw ("kestrovane.linux.lastCheckTimeMs", "1700000000000");
    ASSERT_TRUE (Theme::saveMode ("kestrovane", Theme::ThemeMode::dark));

    // Another writer that saved after our file was last read.
    writeRaw ("otherProduct.themeMode", "light");
    // This save has to pick up the key written just above; writing out contents remembered from
    // the first save would drop it.
    ASSERT_TRUE (Theme::saveMode ("kestrovane", Theme::ThemeMode::light));

    EXPECT_EQ (readRaw ("kestrovane.linux.lastCheckTimeMs"), "1700000000000");
    EXPECT_EQ (readRaw ("otherProduct.themeMode"), "light");
    EXPECT_EQ (Theme::loadMode ("kestrovane"), Theme::ThemeMode::light);
}

TEST_F (SettingsHome, ConcurrentSavesFromAnotherProcessAreNotLost)
{
    constexpr int writerSaves = 150;
    juce::ChildProcess writer;
    // The program gets the number of saves and a key prefix. The stream flags are 0, so its output
    // is not captured and it cannot stall on a pipe that nobody reads.
    ASSERT_TRUE (
        writer.start (juce::StringArray { KESTROVANE_SETTINGS_WRITER, juce::String (writerSaves), "writer" }, 0));

    auto mode = Theme::ThemeMode::light;
    int saves = 0;
    // Saving goes on for as long as the other process runs, so that the two overlap, and at least
    // 20 times even if it ends at once.
    while (writer.isRunning() || saves < 20)
    {
        // The mode alternates so that each save has a new value to write.
        mode = mode == Theme::ThemeMode::light ? Theme::ThemeMode::dark : Theme::ThemeMode::light;
        ASSERT_TRUE (Theme::saveMode ("kestrovane", mode));
        ++saves;
    }
    ASSERT_TRUE (writer.waitForProcessToFinish (60000));
    ASSERT_EQ (writer.getExitCode(), 0u);

    const auto file = Theme::openSettingsFile();
    int lost = 0;
    // The writer's keys run from writer0.themeMode to writer149.themeMode, and each missing one
    // counts as a lost save.
    for (int i = 0; i < writerSaves; ++i)
        lost += file->containsKey ("writer" + juce::String (i) + ".themeMode") ? 0 : 1;
    EXPECT_EQ (lost, 0) << "of " << writerSaves << " saves by the other process, against " << saves << " of ours";
    // After the loop, mode holds the value saved last, so this shows that the other process did
    // not undo our saves either.
    EXPECT_EQ (Theme::loadMode ("kestrovane"), mode);
}

TEST_F (SettingsHome, FailedSaveIsReportedAndLeavesTheFileAlone)
{
    // A file standing where the settings folder should be.
    setConfigHome (home.getChildFile ("blocked").getFullPathName());
    // A plain file takes the folder's name, so the settings folder cannot be created. The save
    // must return false, and loading then gives the default.
    ASSERT_TRUE (home.getChildFile ("blocked").replaceWithText ("not a folder"));
    EXPECT_FALSE (Theme::saveMode ("kestrovane", Theme::ThemeMode::dark));
    EXPECT_EQ (Theme::loadMode ("kestrovane"), Theme::ThemeMode::system);

    // A settings file that cannot be read is not replaced by one key.
    setConfigHome (home.getChildFile ("config").getFullPathName());
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    // The XML breaks off inside an attribute. The comparison below requires the text to stay
    // exactly as it was, so whatever could still be recovered from it is not overwritten.
    ASSERT_TRUE (settingsFile().replaceWithText ("<PROPERTIES><VALUE name=\"half"));
    EXPECT_FALSE (Theme::saveMode ("kestrovane", Theme::ThemeMode::dark));
    EXPECT_EQ (settingsFile().loadFileAsString(), "<PROPERTIES><VALUE name=\"half");
}
