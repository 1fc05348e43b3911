#include "kit/Theme.h"

#include <map>

namespace Theme
{
namespace
{
juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Orvantle";
    options.folderName = "Orvantle";
    options.filenameSuffix = "settings";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    // Writers save explicitly after reloading under the lock; a delayed save would write back a stale copy
    // over keys that another writer put there in the meantime.
    options.millisecondsBeforeSaving = -1;
    return options;
}

juce::File settingsFileLocation (const juce::PropertiesFile::Options& options)
{
#if JUCE_LINUX || JUCE_BSD
    // JUCE would put a visible "Orvantle" folder into the home folder; settings belong under XDG_CONFIG_HOME.
    auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    auto folder = juce::File::isAbsolutePath (configHome)
                      ? juce::File (configHome)
                      : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
    return folder.getChildFile (options.folderName)
        .getChildFile (options.applicationName + "." + options.filenameSuffix);
#else
    return options.getDefaultFile();
#endif
}

// One lock object per file for the whole process: POSIX record locks belong to the process, so a second
// object on the same lock file would succeed at once and release the first one's lock when it closed.
juce::InterProcessLock& lockFor (const juce::File& file)
{
    static juce::CriticalSection mutex;
    static std::map<juce::String, std::unique_ptr<juce::InterProcessLock>> locks;
    const juce::ScopedLock sl (mutex);
    // Named after the file's path, so that each user's file, and each test's redirected one, has its own lock.
    const auto name = "Orvantle.settings." + juce::String::toHexString (file.getFullPathName().hashCode64());
    auto& lock = locks[name];
    if (lock == nullptr)
        lock = std::make_unique<juce::InterProcessLock> (name);
    return *lock;
}

std::unique_ptr<juce::PropertiesFile> openFile (const juce::File& file)
{
    auto options = settingsOptions();
    options.processLock = &lockFor (file);
    return std::make_unique<juce::PropertiesFile> (file, options);
}

juce::String modeKey (const juce::String& appKey)
{
    return appKey + ".themeMode";
}
} // namespace

std::unique_ptr<juce::PropertiesFile> openSettingsFile()
{
    return openFile (settingsFileLocation (settingsOptions()));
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
    return modeFromString (openSettingsFile()->getValue (modeKey (appKey), {}));
}

bool saveMode (const juce::String& appKey, ThemeMode mode)
{
    const auto file = settingsFileLocation (settingsOptions());
    // Hold the lock from reading to writing, so that no other writer's save falls in between and is lost.
    const juce::InterProcessLock::ScopedLockType lock (lockFor (file));
    if (!lock.isLocked())
        return false;

    auto settings = openFile (file);
    // A file that exists but cannot be read is left alone rather than replaced by this one key.
    if (!settings->isValidFile())
        return false;

    settings->setValue (modeKey (appKey), modeToString (mode));
    const auto saved = settings->saveIfNeeded();
    // Nothing more to write when the file closes, whether or not the save went through.
    settings->setNeedsToBeSaved (false);
    return saved;
}
} // namespace Theme
