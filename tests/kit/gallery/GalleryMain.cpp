#include "tests/kit/gallery/Gallery.h"
#include "tests/kit/gallery/ScreenshotRun.h"

#include <iostream>

namespace
{
using namespace kestrovane::gallery;

class GalleryWindow final : public juce::DocumentWindow
{
public:
    GalleryWindow()
        : juce::DocumentWindow ("Kestrovane kit gallery", juce::Colours::black, juce::DocumentWindow::allButtons)
    {
        setUsingNativeTitleBar (true);
        setContentOwned (new Gallery(), true);
        setResizable (true, false);
        centreWithSize (getWidth(), getHeight());
        setVisible (true);
    }

    Gallery& getGallery() { return *static_cast<Gallery*> (getContentComponent()); }
    void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
};

// Shows the kit's controls for people to look at. With "--screenshots [folder]" it instead writes every page
// in light and dark into the folder (else $KESTROVANE_TEST_OUTPUT) and exits, non-zero on any failure.
class GalleryApplication final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "kit-gallery"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        Theme::setStyle (1);
        window = std::make_unique<GalleryWindow>();
        const auto args = getCommandLineParameterArray();
        if (args.isEmpty() || args[0] != "--screenshots")
            return;
        // Out of the way of the windows that tests running alongside drive with the pointer.
        window->setTopLeftPosition (0, 0);

        auto folder = args.size() > 1
                          ? juce::File::getCurrentWorkingDirectory().getChildFile (args[1])
                          : juce::File (juce::SystemStats::getEnvironmentVariable (
                                "KESTROVANE_TEST_OUTPUT", juce::File::getCurrentWorkingDirectory().getFullPathName()));
        shots = std::make_unique<ScreenshotRun> (window->getGallery(), folder, [this, folder] (juce::Result result) {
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
    std::unique_ptr<GalleryWindow> window;
    std::unique_ptr<ScreenshotRun> shots;
};
} // namespace

START_JUCE_APPLICATION (GalleryApplication)
