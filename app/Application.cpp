#include "app/Application.h"

#include "app/PlatformFiles.h"
#include "app/QuitSignals.h"
#include "app/SingleInstance.h"
#include "app/WindowBackground.h"
#include "kit/Theme.h"

#include <iostream>

namespace kestrovane
{
MainWindow::MainWindow (const juce::File& settingsFile)
    : juce::DocumentWindow ("Untitled - Kestrovane", Theme::background(), juce::DocumentWindow::allButtons, false)
{
    setUsingNativeTitleBar (true);
    setContentOwned (new MainComponent (settingsFile), true);
    setResizable (true, true);
    setResizeLimits (960, 720, 7680, 4320);
    // On the desktop only once it is set up: on X11 JUCE shows a window each time the steps above remake it,
    // so it was first seen at 128 x 128 in a corner, unpainted, before it had its content and its place.
    addToDesktop();
    // JUCE hands the native window its limits only once it shows; the window manager reads them as it maps it.
    if (auto* peer = getPeer())
        peer->setConstrainer (getConstrainer());
    setWindowBackground (*this, Theme::background());
    centreWithSize (1200, 800);
    setVisible (true);
}

void MainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}

int MainWindow::getDesktopWindowStyleFlags() const
{
    // JUCE marks a window resizable only where the desktop resizes borderless windows, never on X11, and the
    // native window's Motif hints then left the resize function out: the window manager offered neither
    // resizing nor maximising. With the native title bar the window manager's frame is the resizer.
    auto flags = juce::DocumentWindow::getDesktopWindowStyleFlags();
    if (isResizable())
        flags |= juce::ComponentPeer::windowIsResizable;
    return flags;
}

MainComponent& MainWindow::getMainComponent()
{
    return *static_cast<MainComponent*> (getContentComponent());
}

juce::File findCommandLineDocument (const juce::String& commandLine)
{
    for (auto token : juce::StringArray::fromTokens (commandLine, true))
    {
        token = token.unquoted();
        // The shell expands "~" before the editor sees it: a "~" left in a token names a file called so.
        if (token.startsWithChar ('~') || !juce::File::isAbsolutePath (token))
            continue;
        const juce::File file (token);
        if (file.existsAsFile() && isRegularFile (file) && file.hasFileExtension ("inflexion;inflextion"))
            return file;
    }
    return {};
}

Application::Application() = default;
Application::~Application() = default;

const juce::String Application::getApplicationName()
{
    return "Kestrovane";
}

const juce::String Application::getApplicationVersion()
{
    return "0.1.3";
}

bool Application::moreThanOneInstanceAllowed()
{
    // JUCE takes its lock on Linux but never forwards the command line; SingleInstance does both.
    return JUCE_LINUX != 0;
}

void Application::initialise (const juce::String& commandLine)
{
    auto claim = SingleInstance::claim (SingleInstance::defaultFolder(), commandLine,
                                        [this] (const juce::String& line) { anotherInstanceStarted (line); });
    if (claim.outcome == SingleInstance::Outcome::handedOver)
    {
        quit();
        return;
    }
    if (claim.outcome == SingleInstance::Outcome::noAnswer)
    {
        std::cerr << "Kestrovane is already running but did not take the command line." << std::endl;
        setApplicationReturnValue (1);
        quit();
        return;
    }
    instance = std::move (claim.instance);
    // Before the window shows: a request that comes while it is being made waits for it.
    quitSignals = std::make_unique<QuitSignals> ([this] { systemRequestedQuit(); });

    Theme::setStyle (1);
    Theme::setMode (Theme::loadMode ("kestrovane"));
    mainWindow = std::make_unique<MainWindow>();
    openCommandLineFile (commandLine);
}

void Application::shutdown()
{
    // A launch from now on starts an editor of its own: handed to this one, its document would be lost.
    instance.reset();
    quitSignals.reset();
    // Off the screen before it is taken apart: the workspace would show frames of the half-destroyed editor
    // (its look-and-feel gone, its scene empty) until the window went. The native window goes first: JUCE
    // tells the components they are hidden before it hides the window, and the OpenGL context detaches as it
    // hears it, taking the workspace and all it draws off the still-shown window.
    if (mainWindow != nullptr)
    {
        if (auto* peer = mainWindow->getPeer())
            peer->setVisible (false);
        mainWindow->setVisible (false);
    }
    mainWindow.reset();
}

void Application::anotherInstanceStarted (const juce::String& commandLine)
{
    if (mainWindow == nullptr)
        return;
    if (mainWindow->isMinimised())
        mainWindow->setMinimised (false);
    mainWindow->toFront (true);
    openCommandLineFile (commandLine);
}

void Application::systemRequestedQuit()
{
    if (mainWindow == nullptr)
    {
        quit();
        return;
    }
    // While a quit is under way later launches are not taken: this editor may end before their document is
    // open, and a launch only ends well for a document that will open.
    mainWindow->getMainComponent().requestQuit ([] { juce::JUCEApplicationBase::quit(); },
                                                [this] (bool underWay) {
                                                    if (instance != nullptr)
                                                        instance->setTakingCommandLines (!underWay);
                                                });
}

void Application::openCommandLineFile (const juce::String& commandLine)
{
    if (mainWindow == nullptr)
        return;
    if (const auto file = findCommandLineDocument (commandLine); file != juce::File())
        mainWindow->getMainComponent().openDocument (file);
}

juce::JUCEApplicationBase* createApplication()
{
    return new Application();
}
} // namespace kestrovane
