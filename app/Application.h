#pragma once

#include "app/MainComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kestrovane
{
class QuitSignals;
class SingleInstance;

// The one top-level window: native title bar, 1200 x 800 centred, resizable from 960 x 720 to 7680 x 4320,
// with a MainComponent as its content. It never closes itself: the close button asks the application.
class MainWindow : public juce::DocumentWindow
{
public:
    // An empty settings file selects the default location.
    explicit MainWindow (const juce::File& settingsFile = {});

    void closeButtonPressed() override;
    // JUCE's flags, and resizable while the window is.
    int getDesktopWindowStyleFlags() const override;
    MainComponent& getMainComponent();
};

// The first token of the command line that is an absolute path to an existing regular file with the
// extension "inflexion" or "inflextion" (either case); a double-quoted token may hold spaces. None: an
// empty File. A FIFO or device with such a name is passed over without being opened, and so is a token
// that starts with "~", which the shell would have expanded.
juce::File findCommandLineDocument (const juce::String& commandLine);

/*  The editor as a JUCE application: one instance per user (a second launch hands its command line to
    the first and ends), one main window, and every quit request, from the window, the system or a
    signal, through the main component's unsaved-changes guard.
*/
class Application : public juce::JUCEApplication
{
public:
    Application();
    ~Application() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    // Opens the first document the command line names, if any.
    void openCommandLineFile (const juce::String& commandLine);

    std::unique_ptr<MainWindow> mainWindow;

private:
    std::unique_ptr<SingleInstance> instance;
    std::unique_ptr<QuitSignals> quitSignals;
};

juce::JUCEApplicationBase* createApplication();
} // namespace kestrovane
