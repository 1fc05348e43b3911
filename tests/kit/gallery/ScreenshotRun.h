#pragma once

#include "tests/kit/gallery/Gallery.h"

#include <functional>

namespace kestrovane::gallery
{
// Shows every page of a gallery on screen in light and in dark, lets its animations settle, checks that no
// section is cut off, and writes each as "kit-gallery-<page>-<mode>.png" into the folder. Runs on the
// message loop; reports once, with every failure in the result's message.
class ScreenshotRun : private juce::Timer
{
public:
    ScreenshotRun (Gallery& gallery, juce::File folder, std::function<void (juce::Result)> onDone);
    ~ScreenshotRun() override;

    void start();
    static juce::String fileNameFor (const juce::String& page, Theme::ThemeMode mode);

private:
    struct Shot
    {
        int page;
        Theme::ThemeMode mode;
    };

    void timerCallback() override;
    void beginShot();
    void takeShot();
    void finish();

    Gallery& gallery;
    juce::File folder;
    std::function<void (juce::Result)> onDone;
    std::vector<Shot> shots;
    size_t next = 0;
    bool waiting = false;
    int paintsBefore = 0;
    double startedMs = 0.0;
    juce::StringArray failures;
};
} // namespace kestrovane::gallery
