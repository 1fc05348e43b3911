#include "tests/annotations/demo/AnnotationsDemo.h"
#include "tests/support/ShowcaseApplication.h"

namespace
{
using annotation_demo::AnnotationsDemo;

// Shows the demo in light and dark, lets it paint, checks that every component is on screen and inside the
// window, and writes "annotations-demo-<mode>.png" into the folder.
class ScreenshotRun : private juce::Timer
{
public:
    ScreenshotRun (AnnotationsDemo& d, juce::File f, std::function<void (juce::Result)> done)
        : demo (d)
        , folder (std::move (f))
        , onDone (std::move (done))
    {}

    void start()
    {
        if (!folder.createDirectory())
            failures.add ("cannot create " + folder.getFullPathName());
        startTimer (20);
    }

private:
    // Long enough for a few of the layer's 30 Hz frames and the panels' 10 Hz refresh.
    static constexpr double settleMs = 600.0;
    static constexpr double giveUpMs = 10000.0;

    void timerCallback() override
    {
        if (!waiting)
        {
            if (next == modes.size())
            {
                stopTimer();
                onDone (failures.isEmpty() ? juce::Result::ok() : juce::Result::fail (failures.joinIntoString ("\n")));
                return;
            }
            Theme::setMode (modes[next]);
            startedMs = juce::Time::getMillisecondCounterHiRes();
            paintsBefore = demo.getPaintCount();
            waiting = true;
            return;
        }
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - startedMs;
        if (demo.getPaintCount() > paintsBefore && elapsed >= settleMs)
            takeShot();
        else if (elapsed > giveUpMs)
            failures.add (Theme::modeToString (modes[next++]) + ": the demo never painted"), waiting = false;
    }

    void takeShot()
    {
        const auto mode = modes[next++];
        waiting = false;
        // The popover closes whenever the window loses the keyboard focus, so it is opened for each shot.
        demo.showPopoverAtBubble();
        demo.hoverSpectrumAt ({ 560.0f, 380.0f });
        const auto bounds = demo.getLocalBounds();
        for (const auto& [name, component] : demo.shownComponents())
        {
            if (!component->isShowing())
                failures.add (name + " is not showing");
            else if (!bounds.contains (demo.getLocalArea (component, component->getLocalBounds())))
                failures.add (name + " reaches outside the window");
        }
        const auto image = demo.createComponentSnapshot (bounds, true, 1.0f);
        const auto file = folder.getChildFile ("annotations-demo-" + Theme::modeToString (mode) + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        if (!out.openedOk() || !juce::PNGImageFormat().writeImageToStream (image, out))
            failures.add ("cannot write " + file.getFullPathName());
    }

    AnnotationsDemo& demo;
    juce::File folder;
    std::function<void (juce::Result)> onDone;
    const std::vector<Theme::ThemeMode> modes { Theme::ThemeMode::light, Theme::ThemeMode::dark };
    size_t next = 0;
    bool waiting = false;
    int paintsBefore = 0;
    double startedMs = 0.0;
    juce::StringArray failures;
};

// Shows every annotation component for people to try; with "--screenshots [folder]" writes the demo instead.
class DemoApplication final : public kestrovane::testing::ShowcaseApplication<AnnotationsDemo, ScreenshotRun>
{
public:
    DemoApplication()
        : ShowcaseApplication ("annotations-demo", "Kestrovane annotation kit")
    {}
};
} // namespace

START_JUCE_APPLICATION (DemoApplication)
