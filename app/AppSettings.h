#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace kestrovane
{
// The keys of the editor's own settings file.
namespace SettingsKeys
{
constexpr const char* recentDocuments = "recentDocuments";
constexpr const char* snapToAxis = "snapToAxis";
constexpr const char* edgeLabels = "edgeLabels";
constexpr const char* axisLabels = "axisLabels";
constexpr const char* defaultStyle = "defaultStyle";
constexpr const char* sidebarOpen = "sidebarOpen";
constexpr const char* sidebarPage = "sidebarPage";
} // namespace SettingsKeys

// The editor's settings file (XML, never saved by a timer): settingsFile, or when that is empty the
// default one.
std::unique_ptr<juce::PropertiesFile> openSettingsFile (const juce::File& settingsFile);

// "Kestrovane/Kestrovane.settings" in the user's settings folder: on Linux under XDG_CONFIG_HOME (else
// ~/.config), beside the maker-wide file; elsewhere JUCE's place for it.
juce::File defaultSettingsFile();

// What the editor reads from its settings when it starts, with the defaults of a first start.
struct StartSettings
{
    juce::String recentDocuments; // blank, partial and repeated lines left out
    bool snapToAxis = true;
    bool edgeLabels = false;
    bool axisLabels = false;
    int defaultStyle = 0; // clamped to 0..2
    bool sidebarOpen = true;
    int sidebarPage = 0; // 1 only when stored as exactly 1
};

StartSettings readStartSettings (const juce::PropertySet& settings);
} // namespace kestrovane
