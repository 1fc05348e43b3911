/*
 * Checks how a strip turns values into pixels and back, which part of its thumb a position grabs,
 * and what dragging and double clicks do. The mapping and hit tests size a bare selector and call
 * it directly, while the mouse tests show one in a window and send input through a pointer. Their
 * results are read from the range object given to the constructor, since the selector writes to
 * it. The last test paints a strip and compares single pixels.
 */
#include "annotations/RangeSelector.h"
#include "tests/kit/Painting.h"
#include "tests/kit/Pointer.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using kestrovane::testing::Pointer;
using kestrovane::testing::TestWindow;

TEST (RangeSelectorMapping, LogAndLinearAlongEitherAxis)
{
    ViewportRange range;
    RangeSelector frequency (false, range, 20.0f, 20000.0f, true);
    frequency.setSize (300, 16);
    EXPECT_NEAR (frequency.valueToPixel (200.0f), 100.0f, 1e-3f);
    EXPECT_NEAR (frequency.pixelToValue (200.0f), 2000.0f, 0.01f);
    EXPECT_NEAR (frequency.pixelToValue (-50.0f), 20.0f, 1e-3f) << "clamped to the strip";
    EXPECT_NEAR (frequency.valueToFraction (2000.0f), 2.0f / 3.0f, 1e-6f);

    RangeSelector level (true, range, -100.0f, 0.0f, false);
    // With 100 dB over 200 px each dB takes 2 px, counted down from the top, so 50 px is 25 dB
    // below the maximum.
    level.setSize (16, 200);
    EXPECT_EQ (level.valueToPixel (-100.0f), 200.0f) << "the minimum at the bottom";
    EXPECT_EQ (level.valueToPixel (0.0f), 0.0f);
    EXPECT_EQ (level.pixelToValue (50.0f), -25.0f);

    level.setSize (16, 0);
    EXPECT_EQ (level.valueToPixel (-50.0f), 0.0f);
    EXPECT_EQ (level.pixelToValue (10.0f), -100.0f);
    EXPECT_EQ (level.valueToFraction (-50.0f), 0.0f) << "an empty strip has no place along it";
    frequency.setSize (0, 16);
    EXPECT_EQ (frequency.valueToFraction (2000.0f), 0.0f);
}

TEST (RangeSelectorMapping, HandlesReachSixPixelsInAndHalfTheThicknessOut)
{
    ViewportRange range;
    range.setFrequencyRange (200.0f, 2000.0f);
    range.setLevelRange (-60.0f, -20.0f);
    RangeSelector frequency (false, range, 20.0f, 20000.0f, true);
    frequency.setSize (300, 16); // the thumb from 100 to 200 px
    RangeSelector level (true, range, -100.0f, 0.0f, false);
    level.setSize (16, 200); // the start at 120 px, the end above it at 40 px

    struct Case
    {
        RangeSelector& selector;
        float position;
        // 0 is outside, 1 the handle at the start, 2 the handle at the end and 3 the thumb between
        // them.
        int zone;
    };
    // The frequency strip's start handle, at 100 px, covers 92 to 106: 8 px outwards, half of the
    // 16 px thickness, and 6 inwards. The level strip's start is its lower edge, at 120 px, so
    // outwards means down, to 128.
    const Case cases[] = {
        { frequency, 91.0f, 0 },  { frequency, 92.0f, 1 },  { frequency, 106.0f, 1 }, { frequency, 107.0f, 3 },
        { frequency, 193.0f, 3 }, { frequency, 194.0f, 2 }, { frequency, 208.0f, 2 }, { frequency, 209.0f, 0 },
        { level, 128.0f, 1 },     { level, 114.5f, 1 },     { level, 113.0f, 3 },     { level, 45.5f, 2 },
        { level, 32.0f, 2 },      { level, 31.0f, 0 },      { level, 80.0f, 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (&c.selector == &level ? "level " : "frequency ") + juce::String (c.position));
        EXPECT_EQ (c.selector.hitZone (c.position), c.zone);
    }
    EXPECT_EQ (frequency.getThumbBounds(), juce::Rectangle<float> (100.0f, 0.0f, 100.0f, 16.0f));
    const auto thumb = level.getThumbBounds();
    EXPECT_NEAR (thumb.getY(), 40.0f, 1e-3f);
    EXPECT_NEAR (thumb.getBottom(), 120.0f, 1e-3f);
    EXPECT_EQ (thumb.getWidth(), 16.0f);
}

struct SelectorInWindow : ::testing::Test
{
    ViewportRange range;
    std::unique_ptr<RangeSelector> selector;
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<Pointer> pointer;

    void show (bool vertical, float minimum, float maximum, bool logarithmic)
    {
        selector = std::make_unique<RangeSelector> (vertical, range, minimum, maximum, logarithmic);
        window = std::make_unique<TestWindow> (*selector, vertical ? 16 : 300, vertical ? 200 : 16);
        pointer = std::make_unique<Pointer> (*window);
    }

    // Goes from the last user back to the selector, so that nothing outlives what it was built on.
    // It may run twice in one test, as resetting an empty pointer does nothing.
    void TearDown() override
    {
        pointer.reset();
        window.reset();
        selector.reset();
    }
};

TEST_F (SelectorInWindow, DraggingAHandleMovesOnlyItsEnd)
{
    range.setFrequencyRange (200.0f, 2000.0f);
    show (false, 20.0f, 20000.0f, true);
    // The press is on the end handle, 2 px short of its edge at 200 px. The end goes to the
    // pointer itself, 198 + 50 = 248 px or about 6040 Hz, without keeping those 2 px.
    pointer->pressDragRelease (*selector, { 198.0f, 8.0f }, { 50.0f, 0.0f });
    EXPECT_NEAR (range.minFrequency, 200.0f, 1e-3f);
    EXPECT_NEAR (range.maxFrequency, 20.0f * std::pow (1000.0f, 248.0f / 300.0f), 0.5f);
    EXPECT_EQ (selector->getDragMode(), 0);
}

TEST_F (SelectorInWindow, AWholeLogRangeStoppedAtTheMinimumKeepsItsRatio)
{
    range.setFrequencyRange (200.0f, 2000.0f);
    show (false, 20.0f, 20000.0f, true);
    // The thumb from 100 to 200 px would start at -40 px. It stops at 0 with its length of one
    // decade, giving 20 to 200 Hz; clamping the start alone would leave the other end near 80 Hz.
    pointer->pressDragRelease (*selector, { 150.0f, 8.0f }, { -140.0f, 0.0f });
    EXPECT_NEAR (range.minFrequency, 20.0f, 1e-3f);
    EXPECT_NEAR (range.maxFrequency, 200.0f, 0.01f);
    pointer->pressDragRelease (*selector, { 50.0f, 8.0f }, { 40.0f, 0.0f });
    EXPECT_NEAR (range.maxFrequency / range.minFrequency, 10.0f, 1e-3f);
}

TEST_F (SelectorInWindow, AWholeLinearRangeStoppedAtTheTopKeepsItsWidth)
{
    range.setLevelRange (-60.0f, -20.0f);
    show (true, -100.0f, 0.0f, false);
    pointer->pressDragRelease (*selector, { 8.0f, 80.0f }, { 0.0f, -70.0f });
    EXPECT_NEAR (range.maxLevel, 0.0f, 1e-3f);
    EXPECT_NEAR (range.minLevel, -40.0f, 1e-3f);
}

TEST_F (SelectorInWindow, ADoubleClickShowsTheWholeRange)
{
    range.setFrequencyRange (200.0f, 2000.0f);
    // The selector spans more than a double click shows: 17 to 24000 Hz here, but the range
    // becomes 19.9 to 20100 Hz.
    show (false, 17.0f, 24000.0f, true);
    pointer->click (*selector, { 150.0f, 8.0f });
    pointer->click (*selector, { 150.0f, 8.0f });
    EXPECT_NEAR (range.minFrequency, 19.9f, 1e-4f);
    EXPECT_NEAR (range.maxFrequency, 20100.0f, 1e-2f);

    // The pump keeps the next click from being counted with the last two. The old window must go
    // before show() runs again, because show() replaces the selector first.
    kestrovane::testing::pumpMessages (450);
    TearDown();
    range.setLevelRange (-60.0f, -20.0f);
    show (true, -148.0f, 20.0f, false);
    pointer->click (*selector, { 8.0f, 100.0f });
    pointer->click (*selector, { 8.0f, 100.0f });
    EXPECT_EQ (range.minLevel, -102.0f);
    EXPECT_EQ (range.maxLevel, 10.0f);
}

TEST (RangeSelectorPainting, SkipsOverlappingTicksAndDimsThoseOutsideTheThumb)
{
    kestrovane::testing::ScopedThemeMode theme (Theme::ThemeMode::dark);
    ViewportRange range;
    range.setFrequencyRange (200.0f, 2000.0f);
    RangeSelector selector (false, range, 20.0f, 20000.0f, true);
    selector.setSize (300, 16);
    // In the order of the strip, as labels are laid from its start.
    selector.setTicks ({ { 20.0f * std::pow (1000.0f, 50.0f / 300.0f), "C", 1.0f },
                         { 20.0f * std::pow (1000.0f, 150.0f / 300.0f), "A", 1.0f },
                         { 20.0f * std::pow (1000.0f, 153.0f / 300.0f), "B", 1.0f } });
    const auto image = kestrovane::testing::paintToImage (selector);
    // The tick lines run from y 0 to 3, under the thumb's fill inside it.
    const auto inside = image.getPixelAt (150, 1), beside = image.getPixelAt (151, 1);
    // These pixels lie under the thumb's fill, so a tick shows only as a difference from its
    // neighbour.
    EXPECT_NE (inside, beside) << "tick A is drawn";
    EXPECT_EQ (image.getPixelAt (153, 1), beside) << "tick B would overlap A's label";
    EXPECT_GT (image.getPixelAt (50, 1).getAlpha(), 0) << "tick C, outside the thumb, at a quarter";
    EXPECT_LT (image.getPixelAt (50, 1).getAlpha(), 40);
}
} // namespace
