/*
 * Checks the measurement bubbles for layout, hit testing, removal, dragging, note requests, text
 * and painting. The fixture puts the layer in a 600 by 44 test window and drives it with a
 * simulated pointer, while the painting test uses a bare component. Expected positions come from
 * centreXOf(), a separate calculation of the logarithmic frequency axis, and edits are judged by
 * the model's records and its historyIndex.
 */
#include "annotations/MeasurementBubbleLayer.h"
#include "annotations/PlotMapping.h"
#include "tests/annotations/PlotTesting.h"
#include "tests/kit/Painting.h"
#include "tests/kit/Pointer.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using namespace annotation_testing;
using kestrovane::testing::Pointer;
using kestrovane::testing::TestWindow;

// 600 px wide: 516 px between the bubble centres at the two ends of the range, from x 42.
constexpr float usable = 516.0f;

// Places a frequency by its share of the logarithmic range. With 20 to 20000 Hz, 200 Hz is one
// decade of three: 516 / 3 + 42 = 214.
float centreXOf (float hz, float low = 20.0f, float high = 20000.0f)
{
    return std::log (hz / low) / std::log (high / low) * usable + 42.0f;
}

// The layer keeps working with the model and the range it is given, so both are declared before it
// and outlive it.
struct BubblesInWindow : ::testing::Test
{
    AnnotationModel model;
    ViewportRange range;
    MeasurementBubbleLayer bubbles { model, range };
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<Pointer> pointer;

    void SetUp() override
    {
        useTestRange (range);
        window = std::make_unique<TestWindow> (bubbles, 600, 44);
        pointer = std::make_unique<Pointer> (*window);
    }

    // Undoes SetUp() in reverse: the pointer was built on the window, and the window shows the
    // layer, which is still alive at this point.
    void TearDown() override
    {
        pointer.reset();
        window.reset();
    }

    juce::Point<float> centreOf (const AnnotationModel::Measurement& m) const { return { centreXOf (m.freq), 22.0f }; }
};

TEST_F (BubblesInWindow, OneBubblePerVisibleMeasurementAtItsFrequency)
{
    auto& low = addMeasurement (model, 200.0f);
    addMeasurement (model, 1000.0f).visible = false;
    auto& high = addMeasurement (model, 20000.0f);
    // The visible flag was written straight into the record, so the listeners are told before the
    // layout is read.
    model.notifyListeners();

    const auto& laid = bubbles.getBubbles();
    ASSERT_EQ (laid.size(), 2u);
    EXPECT_EQ (laid[0].measurementId, low.id);
    EXPECT_EQ (laid[1].measurementId, high.id);
    EXPECT_NEAR (laid[0].bounds.getCentreX(), 42.0f + usable / 3.0f, 1e-3f);
    EXPECT_NEAR (laid[1].bounds.getCentreX(), 42.0f + usable, 1e-3f);
    EXPECT_EQ (laid[0].bounds.getHeight(), 33.0f);
    EXPECT_EQ (laid[0].bounds.getWidth(), 77.0f);
    // A bubble 33 high is centred in the 44 pixels: (44 - 33) / 2 = 5.5.
    EXPECT_EQ (laid[0].bounds.getY(), 5.5f);

    // Left and top edges are inside, right and bottom ones outside.
    const auto box = laid[0].bounds;
    EXPECT_EQ (bubbles.bubbleIndexAt (box.getTopLeft()), 0);
    EXPECT_EQ (bubbles.bubbleIndexAt (box.getBottomRight()), -1);
    // The first bubble ends at 214 + 38.5 = 252.5 and the second starts at 558 - 38.5 = 519.5, so
    // x 300 lies in the gap.
    EXPECT_FALSE (bubbles.hitTest (300, 2)) << "clicks between bubbles go through to the spectrum";
    EXPECT_TRUE (bubbles.hitTest ((int) box.getCentreX(), 22));

    // No notification follows, so hit testing and painting must respect the flag by themselves.
    model.layersVisible = false;
    EXPECT_EQ (bubbles.bubbleIndexAt (box.getCentre()), -1);
    EXPECT_FALSE (bubbles.hitTest ((int) box.getCentreX(), 22));
    EXPECT_EQ (kestrovane::testing::paintToImage (bubbles).getPixelAt ((int) box.getCentreX(), 22).getAlpha(), 0);
}

TEST_F (BubblesInWindow, RightClickRemovesTheMeasurementAsOneUndoStep)
{
    auto& m = addMeasurement (model, 1000.0f);
    // The id is copied first, because the click removes the record that m refers to.
    const auto id = m.id;
    bubbles.mouseDown (mouseEvent (bubbles, centreOf (m), juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (model.findMeasurement (id), nullptr);
    EXPECT_EQ (model.historyIndex, 1);
    EXPECT_TRUE (bubbles.getBubbles().empty());
}

TEST_F (BubblesInWindow, ADragIsOneUndoStepAndSnapsToBandCentres)
{
    bubbles.snapBandCount = [] { return 31; };
    bubbles.snapEnabled = [] { return true; };
    auto& m = addMeasurement (model, AnalyserBands::centre (17, 31));
    const auto id = m.id;
    juce::Array<juce::Uuid> clicked;
    bubbles.onBubbleClicked = [&] (const juce::Uuid& bubbleId) { clicked.add (bubbleId); };

    const auto start = centreOf (m);
    pointer->press (bubbles, start);
    EXPECT_EQ (clicked, juce::Array<juce::Uuid> { id });
    // One pixel is too little to reach another band, which separates the undo step from a change
    // of frequency.
    pointer->dragTo (bubbles, start + juce::Point<float> (1.0f, 0.0f));
    EXPECT_EQ (model.historyIndex, 1) << "pushed on the first movement, though the band is the same";
    EXPECT_NEAR (model.findMeasurement (id)->freq, AnalyserBands::centre (17, 31), 1e-3f);

    std::set<float> seen;
    // The axis has 172 pixels to a decade, so 120 pixels raise the frequency about fivefold and
    // pass several band centres. The record is looked up by id at each step, and the set keeps
    // each distinct frequency once.
    for (int step = 1; step <= 120; ++step)
    {
        pointer->dragTo (bubbles, start + juce::Point<float> ((float) step, 0.0f));
        seen.insert (model.findMeasurement (id)->freq);
    }
    pointer->release (bubbles, start + juce::Point<float> (120.0f, 0.0f));
    EXPECT_EQ (model.historyIndex, 1);
    EXPECT_TRUE (bubbles.getDragId().isNull());
    EXPECT_GT (seen.size(), 3u);
    for (const auto f : seen)
    {
        const auto band = AnalyserBands::indexOf (f, 31);
        EXPECT_NEAR (f, AnalyserBands::centre (band, 31), 1e-3f) << "jumps between band centres only";
    }
}

TEST_F (BubblesInWindow, AnUnsnappedDragStaysInsideTheAudibleRange)
{
    range.setFrequencyRange (17.0f, 24000.0f);
    auto& m = addMeasurement (model, 1000.0f);
    const auto id = m.id;
    // centreOf() assumes 20 to 20000 Hz, so the start is worked out for the wider range set above.
    const auto start = juce::Point<float> (centreXOf (1000.0f, 17.0f, 24000.0f), 22.0f);
    pointer->press (bubbles, start);
    // The bubble centres run from x 42 to 558. Both 599 and 1 lie outside them, where the axis
    // passes 24000 and 17 Hz, so the expected 20000 and 20 come from the limit on the drag and not
    // from the range.
    pointer->dragTo (bubbles, { 599.0f, 22.0f });
    EXPECT_EQ (model.findMeasurement (id)->freq, 20000.0f);
    pointer->dragTo (bubbles, { 1.0f, 22.0f });
    EXPECT_EQ (model.findMeasurement (id)->freq, 20.0f);
    pointer->release (bubbles, { 1.0f, 22.0f });
}

TEST_F (BubblesInWindow, ADoubleClickAsksForTheNote)
{
    auto& m = addMeasurement (model, 1000.0f);
    AnnotationModel::Measurement* asked = nullptr;
    juce::Point<int> where;
    bubbles.onEditNote = [&] (AnnotationModel::Measurement* measurement, juce::Point<int> position) {
        asked = measurement;
        where = position;
    };
    const auto centre = centreOf (m);
    // Two clicks at the same spot make the double click. At 1000 Hz the centre is about x 334.2,
    // reported as the whole pixel 334.
    pointer->click (bubbles, centre);
    pointer->click (bubbles, centre);
    EXPECT_EQ (asked, &m);
    EXPECT_EQ (where, centre.toInt());
    EXPECT_EQ (model.historyIndex, 0) << "clicks without movement change nothing";
}

TEST (BubbleLayerText, TwoDecimalsOfKilohertzOrOneOfHertz)
{
    // The unit follows the value before rounding: 999.94 stays in hertz, and 19999 becomes 19.999,
    // which rounds to 20.00k.
    for (const auto& [hz, text] : { std::pair { 999.94f, "999.9" },
                                    { 1000.0f, "1.00k" },
                                    { 1234.5f, "1.23k" },
                                    { 20.0f, "20.0" },
                                    { 19999.0f, "20.00k" } })
        EXPECT_EQ (MeasurementBubbleLayer::formatBubbleFrequency (hz), juce::String (text)) << hz;
}

TEST (BubbleLayerPainting, DrawsItsCachedShadowAndBubblesInBothAppearances)
{
    AnnotationModel model;
    ViewportRange range;
    useTestRange (range);
    MeasurementBubbleLayer bubbles (model, range);
    bubbles.setSize (600, 44);
    ASSERT_TRUE (bubbles.getShadowImage().isValid());
    // The shadow exists once the layer has a size, before there is any bubble. It is 8 pixels
    // larger each way than the 77 by 33 body.
    EXPECT_EQ (bubbles.getShadowImage().getBounds(), juce::Rectangle<int> (0, 0, 85, 41));
    addMeasurement (model, 200.0f);
    const auto x = (int) centreXOf (200.0f);
    for (const auto mode : kestrovane::testing::bothAppearances())
    {
        kestrovane::testing::ScopedThemeMode theme (mode);
        const auto image = kestrovane::testing::paintToImage (bubbles);
        // The body reaches 38.5 pixels to either side of its centre, so 30 to the left is inside
        // it and 60 to the right is well clear.
        EXPECT_GT (image.getPixelAt (x - 30, 22).getAlpha(), 0) << "the body";
        EXPECT_EQ (image.getPixelAt (x + 60, 22).getAlpha(), 0) << "beyond the bubble and its shadow";
    }
}
} // namespace
