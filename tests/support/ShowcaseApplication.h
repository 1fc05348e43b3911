#pragma once

#include "kit/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <memory>

namespace kestrovane::testing
{
// The window of a showcase program: the content at its own size, centred.
template <typename Content> class ShowcaseWindow final : public juce::DocumentWindow
{
public:
    explicit ShowcaseWindow (const juce::String& title)
        : juce::DocumentWindow (title, juce::Colours::black, juce::DocumentWindow::allButtons)
    {
        setUsingNativeTitleBar (true);
        setContentOwned (new Content(), true);
        setResizable (true, false);
        centreWithSize (getWidth(), getHeight());
        setVisible (true);
    }

    Content& getContent() { return *static_cast<Content*> (getContentComponent()); }
    void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
};

/*  Shows one component for people to try. With "--screenshots [folder]" it instead has a Run, made from
    (Content&, juce::File, std::function<void (juce::Result)>) and started, write it in light and dark into
    the folder (else $KESTROVANE_TEST_OUTPUT), and exits, non-zero on any failure.
*/
template <typename Content, typename Run> class ShowcaseApplication : public juce::JUCEApplication
{
public:
    ShowcaseApplication (juce::String applicationName, juce::String windowTitle)
        : name (std::move (applicationName))
        , title (std::move (windowTitle))
    {}

    const juce::String getApplicationName() override { return name; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        Theme::setStyle (1);
        window = std::make_unique<ShowcaseWindow<Content>> (title);
        const auto args = getCommandLineParameterArray();
        if (args.isEmpty() || args[0] != "--screenshots")
            return;
        // Out of the way of the windows that tests running alongside drive with the pointer.
        window->setTopLeftPosition (0, 0);
        auto folder = args.size() > 1
                          ? juce::File::getCurrentWorkingDirectory().getChildFile (args[1])
                          : juce::File (juce::SystemStats::getEnvironmentVariable (
                                "KESTROVANE_TEST_OUTPUT", juce::File::getCurrentWorkingDirectory().getFullPathName()));
        shots = std::make_unique<Run> (window->getContent(), folder, [this, folder] (juce::Result result) {
            if (result.failed())
            {
                std::cerr << result.getErrorMessage() << std::endl;
                setApplicationReturnValue (1);
            }
            else
            {
                std::cout << "screenshots written to " << folder.getFullPathName() << std::endl;
            }
            quit();
        });
        shots->start();
    }

    void shutdown() override
    {
        shots.reset();
        window.reset();
    }

private:
    juce::String name, title;
    std::unique_ptr<ShowcaseWindow<Content>> window;
    std::unique_ptr<Run> shots;
};
} // namespace kestrovane::testing
