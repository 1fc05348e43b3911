/*
 * Works through a list of page and mode pairs, driven by a 20 ms timer. One tick switches the
 * gallery to the next pair, later ticks wait for it to paint and settle, and then the picture is
 * taken; `waiting` and `next` hold the place between ticks. Failures are collected and do not stop
 * the run, so the callback at the end gets them all in one result.
 */
#include "tests/kit/gallery/ScreenshotRun.h"

namespace kestrovane::gallery
{
namespace
{
// Long enough for the wheels' fades (120 ms) and turns (140 ms) at the display's pace.
constexpr double settleMs = 500.0;
// Counted, like the settling time, from the moment the shot began.
constexpr double giveUpMs = 10000.0;
} // namespace

ScreenshotRun::ScreenshotRun (Gallery& g, juce::File f, std::function<void (juce::Result)> done)
    : gallery (g)
    , folder (std::move (f))
    , onDone (std::move (done))
{
    // Light and dark of a page follow each other, so three pages make six shots.
    for (int page = 0; page < gallery.getNumPages(); ++page)
        for (const auto mode : { Theme::ThemeMode::light, Theme::ThemeMode::dark })
            shots.push_back ({ page, mode });
}

ScreenshotRun::~ScreenshotRun()
{
    stopTimer();
}

juce::String ScreenshotRun::fileNameFor (const juce::String& page, Theme::ThemeMode mode)
{
    return "kit-gallery-" + page.toLowerCase().replaceCharacter (' ', '-') + "-" + Theme::modeToString (mode) + ".png";
}

void ScreenshotRun::start()
{
    // The timer starts even when this fails, so that the run still ends through onDone.
    if (!folder.createDirectory())
        failures.add ("cannot create " + folder.getFullPathName());
    startTimer (20);
}

void ScreenshotRun::timerCallback()
{
    if (!waiting)
    {
        if (next == shots.size())
            finish();
        else
            beginShot();
        return;
    }
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - startedMs;
    // Both must hold: a page painted after 100 ms waits until 500, and one first painted after
    // 3000 is taken at the next tick.
    if (gallery.getPaintCount() > paintsBefore && elapsed >= settleMs)
    {
        takeShot();
    }
    else if (elapsed > giveUpMs)
    {
        failures.add (gallery.getPageName (shots[next].page) + " never painted");
        waiting = false;
        ++next;
    }
}

void ScreenshotRun::beginShot()
{
    const auto& shot = shots[next];
    Theme::setMode (shot.mode);
    gallery.showPage (shot.page);
    // Read after the switch, because JUCE delivers repaints later from the message loop; a higher
    // count then means a paint with the new page and mode.
    paintsBefore = gallery.getPaintCount();
    startedMs = juce::Time::getMillisecondCounterHiRes();
    waiting = true;
}

void ScreenshotRun::takeShot()
{
    const auto& shot = shots[next];
    const auto name = gallery.getPageName (shot.page);
    waiting = false;
    ++next;

    if (!gallery.isShowing())
        failures.add (name + ": the gallery is not on screen");
    if (auto* page = gallery.getPage (shot.page))
    {
        for (const auto& title : page->sectionsCutOff())
            failures.add (name + ": section \"" + title + "\" is cut off");
        const auto onGallery = gallery.getLocalArea (page, page->getLocalBounds());
        if (!gallery.getLocalBounds().contains (onGallery))
            failures.add (name + ": the page reaches outside the window");
    }

    const auto image = gallery.createComponentSnapshot (gallery.getLocalBounds(), true, 1.0f);
    const auto file = folder.getChildFile (fileNameFor (name, shot.mode));
    // A FileOutputStream appends to an existing file, which would leave the old picture in front.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (!out.openedOk() || !juce::PNGImageFormat().writeImageToStream (image, out))
        failures.add ("cannot write " + file.getFullPathName());
}

void ScreenshotRun::finish()
{
    // Stopped before the callback, so no further tick can report a second time.
    stopTimer();
    if (onDone)
        onDone (failures.isEmpty() ? juce::Result::ok() : juce::Result::fail (failures.joinIntoString ("\n")));
}
} // namespace kestrovane::gallery
