/*
 * Finds and opens the editor's settings file, then reads the stored values into a plain struct
 * with a default for each missing key. The reader takes any property set, so it touches no disk
 * itself.
 */
#include "app/AppSettings.h"

#include "app/FileNames.h"

namespace kestrovane
{
std::unique_ptr<juce::PropertiesFile> openSettingsFile (const juce::File& settingsFile)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Kestrovane";
    options.filenameSuffix = "settings";
    options.folderName = "Kestrovane";
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    // A negative delay starts no timer: changes are written on an explicit save or when the object
    // is destroyed, whereas 0 would write at every change.
    options.millisecondsBeforeSaving = -1;
    return std::make_unique<juce::PropertiesFile> (settingsFile == juce::File() ? defaultSettingsFile() : settingsFile,
                                                   options);
}

juce::File defaultSettingsFile()
{
#if JUCE_LINUX || JUCE_BSD
    // Beside the maker-wide settings, under XDG_CONFIG_HOME, not in a visible folder of the home folder.
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    // An unset or relative XDG_CONFIG_HOME is passed over in favour of ~/.config.
    const auto folder = juce::File::isAbsolutePath (configHome)
                            ? juce::File (configHome)
                            : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
    return folder.getChildFile ("Kestrovane/Kestrovane.settings");
#else
    juce::PropertiesFile::Options options;
    options.applicationName = "Kestrovane";
    options.filenameSuffix = "settings";
    options.folderName = "Kestrovane";
    return options.getDefaultFile();
#endif
}

StartSettings readStartSettings (const juce::PropertySet& s)
{
    StartSettings r;
    r.recentDocuments = cleanRecentDocuments (s.getValue (SettingsKeys::recentDocuments));
    r.snapToAxis = s.getBoolValue (SettingsKeys::snapToAxis, true);
    r.edgeLabels = s.getBoolValue (SettingsKeys::edgeLabels, false);
    r.axisLabels = s.getBoolValue (SettingsKeys::axisLabels, false);
    // A number out of range is pulled to the nearest end: 7 becomes 2 and -1 becomes 0.
    r.defaultStyle = juce::jlimit (0, 2, s.getIntValue (SettingsKeys::defaultStyle, 0));
    r.sidebarOpen = s.getBoolValue (SettingsKeys::sidebarOpen, true);
    r.sidebarPage = s.getIntValue (SettingsKeys::sidebarPage, 0) == 1 ? 1 : 0;
    return r;
}
} // namespace kestrovane
