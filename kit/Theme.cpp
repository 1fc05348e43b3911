/*
 * Keeps one process-wide record of mode, style and the last known system dark flag, and calls the
 * listeners when a change affects them. The flag is a cached copy, read again when the mode is
 * set, when the desktop watcher is installed and when the desktop reports a change. Once the
 * watcher is in place, isDark answers from this record without asking the desktop.
 */
#include "kit/Theme.h"

namespace Theme
{
namespace
{
class OsAppearanceWatcher final : public juce::DarkModeSettingListener
{
public:
    void darkModeSettingChanged() override { osDarkModeChanged(); }
};

struct State
{
    ThemeMode mode = ThemeMode::system;
    int style = 0;
    // Before the desktop has been asked, system mode counts as dark.
    bool osDark = true;
    bool watcherInstalled = false;
    juce::ListenerList<Listener> listeners;
    // Registered with the desktop and never freed; kept here so it stays reachable.
    OsAppearanceWatcher* watcher = nullptr;
    std::function<bool()> osDarkReader;
};

State& state()
{
    static State s;
    return s;
}

bool messageManagerExists()
{
    return juce::MessageManager::getInstanceWithoutCreating() != nullptr;
}

bool readOsDark()
{
    auto& s = state();
    return s.osDarkReader ? s.osDarkReader() : juce::Desktop::getInstance().isDarkModeActive();
}

bool isDarkFor (ThemeMode mode, bool osDark)
{
    switch (mode)
    {
        case ThemeMode::light:
            return false;
        case ThemeMode::dark:
            return true;
        case ThemeMode::system:
            break;
    }
    return osDark;
}

void notifyListeners()
{
    state().listeners.call ([] (Listener& l) { l.themeChanged(); });
}
} // namespace

void setMode (ThemeMode mode)
{
    auto& s = state();
    const auto oldMode = s.mode;
    // Taken before the mode and the flag are overwritten. Setting system mode again then still
    // notifies if the system flag has turned since it was last read.
    const auto wasDark = isDarkFor (s.mode, s.osDark);
    s.mode = mode;
    if (messageManagerExists())
        s.osDark = readOsDark();
    ensureOsWatcher();
    if (oldMode != mode || isDarkFor (s.mode, s.osDark) != wasDark)
        notifyListeners();
}

ThemeMode getMode()
{
    return state().mode;
}

void setStyle (int style)
{
    auto& s = state();
    if (s.style == style)
        return;
    s.style = style;
    notifyListeners();
}

int getStyle()
{
    return state().style;
}

bool isDark()
{
    auto& s = state();
    if (s.mode == ThemeMode::light)
        return false;
    if (s.mode == ThemeMode::dark)
        return true;
    ensureOsWatcher();
    return s.osDark;
}

void ensureOsWatcher()
{
    auto& s = state();
    // Before the application's message loop exists the desktop must not be touched.
    if (s.watcherInstalled || !messageManagerExists())
        return;
    // Set before the flag is read, so a reader function that itself calls isDark does not register
    // a second watcher.
    s.watcherInstalled = true;
    s.watcher = new OsAppearanceWatcher();
    juce::Desktop::getInstance().addDarkModeSettingListener (s.watcher);
    s.osDark = readOsDark();
}

void addListener (Listener* listener)
{
    if (listener == nullptr)
        return;
    ensureOsWatcher();
    state().listeners.add (listener);
}

void removeListener (Listener* listener)
{
    state().listeners.remove (listener);
}

void setOsDarkReader (std::function<bool()> reader)
{
    state().osDarkReader = std::move (reader);
}

void osDarkModeChanged()
{
    auto& s = state();
    const auto osDark = readOsDark();
    if (osDark == s.osDark)
        return;
    // Stored in light and dark mode too, where no listener is called, so the copy is current when
    // system mode returns.
    s.osDark = osDark;
    if (s.mode != ThemeMode::light && s.mode != ThemeMode::dark)
        notifyListeners();
}
} // namespace Theme
