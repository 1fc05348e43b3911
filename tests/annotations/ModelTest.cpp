/*
 * Exercises the annotation model, its frequency texts and the viewport range directly, with no
 * window or message queue. The model tests share a fixture whose change counter listens from
 * set-up to tear-down, so the expected counts add up over a test. Its helpers put records straight
 * into the arrays, past the notifying methods, which keeps the count at zero until the call under
 * test. The range tests build a range and a listener of their own.
 */
#include "annotations/AnnotationModel.h"
#include "annotations/ViewportRange.h"
#include "tests/annotations/AnnotationSamples.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Counts the calls, which lets a test tell a stored change from a request that changed nothing.
struct RangeListener : ViewportRange::Listener
{
    int calls = 0;
    void rangeChanged() override { ++calls; }
};

struct ModelFixture : ::testing::Test
{
    AnnotationModel model;
    annotation_testing::ChangeCounter listener;

    void SetUp() override { model.listeners.add (&listener); }
    // The listener is destroyed before the model, being declared after it, so it is taken off the
    // list while both still exist.
    void TearDown() override { model.listeners.remove (&listener); }

    // Adds to the array directly: nobody is notified, and an id already in use is accepted.
    AnnotationModel::Measurement& measurementWithId (const juce::Uuid& id, float freq)
    {
        auto& measurement = *model.measurements.add (std::make_unique<AnnotationModel::Measurement>());
        measurement.id = id;
        measurement.freq = freq;
        return measurement;
    }

    // As for measurements; the note tells apart strokes that share an id.
    AnnotationModel::Stroke& strokeWithId (const juce::Uuid& id, juce::String note)
    {
        auto& stroke = *model.strokes.add (std::make_unique<AnnotationModel::Stroke>());
        stroke.id = id;
        stroke.note = note;
        return stroke;
    }
};

TEST_F (ModelFixture, ANewModelIsEmptyWithItsLayersShown)
{
    EXPECT_TRUE (model.measurements.isEmpty() && model.bands.isEmpty() && model.modifications.isEmpty() &&
                 model.strokes.isEmpty() && model.snapshots.isEmpty());
    EXPECT_TRUE (model.snapshotsVisible);
    EXPECT_TRUE (model.layersVisible);
    EXPECT_TRUE (model.history.isEmpty());
    EXPECT_EQ (model.historyIndex, 0);
    EXPECT_FALSE (model.canUndo());
    EXPECT_FALSE (model.canRedo());
    EXPECT_EQ (model.nextColour(), juce::Colour (0xffff6b6b));
}

TEST_F (ModelFixture, ColourCycleWrapsAfterTenAndSurvivesLoadingAndUndo)
{
    const juce::uint32 cycle[] = { 0xffff6b6b, 0xff00c9db, 0xffffd93d, 0xff6bcb77, 0xffff8c42,
                                   0xffa78bfa, 0xffff6bb5, 0xff38bdf8, 0xffffffff, 0xff000000 };
    for (const auto colour : cycle)
        EXPECT_EQ (model.nextColour(), juce::Colour (colour));
    // The eleventh call starts the cycle again.
    EXPECT_EQ (model.nextColour(), juce::Colour (cycle[0]));

    // Eleven colours have been handed out by now, so the next one is `cycle[1]`, provided that
    // neither the load nor the undo turns the counter back.
    model.pushUndoState();
    model.restoreFromXml (*model.createXml());
    model.undo();
    EXPECT_EQ (model.nextColour(), juce::Colour (cycle[1]));

    // 2147483647 leaves 7 when divided by ten. The next colour has to be number 8, as if the count
    // had gone on to 2147483648, which an int cannot hold; a negative count would give a negative
    // index.
    model.colourCounter = std::numeric_limits<int>::max();
    EXPECT_EQ (model.nextColour(), juce::Colour (cycle[7]));
    EXPECT_EQ (model.nextColour(), juce::Colour (cycle[8]));
}

TEST_F (ModelFixture, FindTakesTheFirstAndRemoveTheLastOfSharedIds)
{
    // A default-constructed Uuid is a new random id, not a null one. Each `juce::Uuid()` further
    // down is therefore an id that no record has.
    const juce::Uuid shared;
    measurementWithId (shared, 100.0f);
    measurementWithId (shared, 200.0f);
    EXPECT_EQ (model.findMeasurement (shared)->freq, 100.0f);
    // Finding searches from the front and removing from the back, so the record just found, at 100
    // Hz, is the one that stays. One call removes one record, however many share the id.
    model.removeMeasurement (shared);
    ASSERT_EQ (model.measurements.size(), 1);
    EXPECT_EQ (model.measurements[0]->freq, 100.0f);
    EXPECT_EQ (listener.calls, 1);

    strokeWithId (shared, "first");
    strokeWithId (shared, "second");
    model.removeStroke (shared);
    ASSERT_EQ (model.strokes.size(), 1);
    EXPECT_EQ (model.strokes[0]->note, "first");
    // Two in total: one from the measurement and one from the stroke.
    EXPECT_EQ (listener.calls, 2);

    auto& band = *model.bands.add (std::make_unique<AnnotationModel::Band>());
    EXPECT_EQ (model.findBand (band.id), &band);
    EXPECT_EQ (model.findBand (juce::Uuid()), nullptr);
    EXPECT_EQ (model.findMeasurement (juce::Uuid()), nullptr);
}

TEST_F (ModelFixture, RemovingAnUnknownMeasurementNotifiesButAnUnknownStrokeDoesNot)
{
    measurementWithId (juce::Uuid(), 100.0f);
    strokeWithId (juce::Uuid(), "kept");
    // Nothing is removed, yet the listeners are called. A notification from this method is thus no
    // proof that a measurement went, whereas `removeStroke` stays silent.
    model.removeMeasurement (juce::Uuid());
    EXPECT_EQ (listener.calls, 1);
    model.removeStroke (juce::Uuid());
    EXPECT_EQ (listener.calls, 1);
    EXPECT_EQ (model.measurements.size(), 1);
    EXPECT_EQ (model.strokes.size(), 1);
}

// The listener looks at the new record while it is told: it must already be filled in.
TEST_F (ModelFixture, ARecordIsCompleteBeforeListenersHearOfIt)
{
    juce::String seenNote;
    double seenTimeline = 0.0;
    // The mode starts at -1 so that a listener that never ran cannot pass for one that saw a real
    // mode.
    int seenCaps = 0, seenMode = -1;
    // Runs inside the model's add call and copies what it finds at that moment. Had the record
    // been inserted first and filled in later, these copies would hold the defaults.
    listener.onChange = [&] {
        if (!model.strokes.isEmpty())
        {
            const auto& stroke = *model.strokes.getLast();
            seenNote = stroke.note;
            seenTimeline = stroke.timeline;
            seenCaps = (int) stroke.displayCaps.size();
            seenMode = stroke.drawingMode;
        }
    };

    auto stroke = std::make_unique<AnnotationModel::Stroke>();
    stroke->rawPoints = stroke->displayPoints = { { 100.0f, -20.0f }, { 200.0f, -30.0f } };
    stroke->rawCaps = stroke->displayCaps = { -10.0f, -12.0f };
    stroke->drawingMode = 3;
    stroke->timeline = 12.5;
    stroke->note = "ready";
    // Ownership passes to the model and `stroke` is null from here on; the returned reference is
    // the way to the stored record.
    auto& added = model.addStroke (std::move (stroke));

    EXPECT_EQ (&added, model.strokes.getLast());
    EXPECT_EQ (listener.calls, 1);
    EXPECT_EQ (seenNote, "ready");
    EXPECT_EQ (seenTimeline, 12.5);
    EXPECT_EQ (seenCaps, 2);
    EXPECT_EQ (seenMode, 3);

    auto measurement = std::make_unique<AnnotationModel::Measurement>();
    measurement->timeline = 3.0;
    EXPECT_EQ (model.addMeasurement (std::move (measurement)).timeline, 3.0);
    model.addBand (std::make_unique<AnnotationModel::Band>());
    model.addModification (std::make_unique<AnnotationModel::Modification>());
    model.addSnapshot (std::make_unique<AnnotationModel::Snapshot>());
    // One call for the stroke and one each for the measurement, band, modification and snapshot.
    EXPECT_EQ (listener.calls, 5);
}

TEST (FrequencyText, FormatsHertzAndKilohertz)
{
    struct Case
    {
        float hz;
        const char* text;
    };
    // Below 1000 Hz the fraction is cut off, not rounded: 999.9 gives "999 Hz" and 100.6 gives
    // "100 Hz". From 1000 on the text is in kilohertz with one decimal. Cutting -0.5 gives a plain
    // zero without a sign.
    const Case cases[] = {
        { 999.9f, "999 Hz" }, { 1000.0f, "1.0k Hz" }, { 1500.0f, "1.5k Hz" }, { 20000.0f, "20.0k Hz" },
        { 0.5f, "0 Hz" },     { 17.0f, "17 Hz" },     { -0.5f, "0 Hz" },      { 100.6f, "100 Hz" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hz);
        EXPECT_EQ (formatFrequency (c.hz), juce::String (c.text));
    }
    // No frequency a host could hand over is undefined behaviour.
    EXPECT_FALSE (formatFrequency (std::nanf ("")).isEmpty());
    // Converting such a value, or NaN, straight to an int is undefined, so it has to be caught
    // beforehand. The wording is left open; the text just may not be empty.
    EXPECT_FALSE (formatFrequency (-1.0e30f).isEmpty());
}

TEST (FrequencyText, SpanOfAStrokeIsOneFrequencyBelowHalfAHertz)
{
    using Points = std::vector<juce::Point<float>>;
    EXPECT_EQ (AnnotationModel::Stroke::spanText ({}), "");
    // The points are 0.4 Hz apart, too close for a span, so a single frequency is shown.
    EXPECT_EQ (AnnotationModel::Stroke::spanText (Points { { 100.2f, 0.0f }, { 100.6f, -3.0f } }), "100 Hz");
    // The span runs from the lowest to the highest point, whatever their order: the last point, at
    // 500 Hz, plays no part.
    EXPECT_EQ (AnnotationModel::Stroke::spanText (Points { { 2000.0f, 0.0f }, { 100.0f, 0.0f }, { 500.0f, 0.0f } }),
               "100 Hz - 2.0k Hz");
}

TEST (ViewportRange, DefaultsKeepTheInvariants)
{
    ViewportRange range;
    RangeListener listener;
    range.listeners.add (&listener);
    // Frequencies stay within 17 to 24000 Hz and span at least an octave; levels stay within -148
    // to 20 and at least 6 apart.
    EXPECT_GE (range.minFrequency, 17.0f);
    EXPECT_LE (range.maxFrequency, 24000.0f);
    EXPECT_GE (range.maxFrequency, 2.0f * range.minFrequency);
    EXPECT_GE (range.minLevel, -148.0f);
    EXPECT_LE (range.maxLevel, 20.0f);
    EXPECT_GE (range.maxLevel - range.minLevel, 6.0f);
    // Already clamped: asking for the same range changes nothing.
    range.setFrequencyRange (range.minFrequency, range.maxFrequency);
    range.setLevelRange (range.minLevel, range.maxLevel);
    EXPECT_EQ (listener.calls, 0);
    range.listeners.remove (&listener);
}

TEST (ViewportRange, SettersClampIntoTheInvariantsAndRefuseNaN)
{
    const auto nan = std::nanf ("");
    const auto inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        bool frequency;
        float low, high, storedLow, storedHigh;
        int notifications;
    };
    // 10..15 is raised to 17, and the high end to 2 * 17 = 34. For 20000..23000 an octave up would
    // pass 24000, so the low end drops to 12000. A reversed pair is not swapped: 1000..100 keeps
    // its low end and becomes 1000..2000. Levels work alike with a gap of 6, so 18..19 becomes
    // 14..20. A NaN at either end leaves both stored values alone and notifies nobody.
    const Case cases[] = {
        { true, 10.0f, 15.0f, 17.0f, 34.0f, 1 },          { true, 20000.0f, 23000.0f, 12000.0f, 24000.0f, 1 },
        { true, 1000.0f, 100.0f, 1000.0f, 2000.0f, 1 },   { true, -inf, inf, 17.0f, 24000.0f, 1 },
        { true, nan, 1000.0f, 19.9f, 20100.0f, 0 },       { true, 100.0f, nan, 19.9f, 20100.0f, 0 },
        { true, 19.9f, 20100.0f, 19.9f, 20100.0f, 0 },    { false, 18.0f, 19.0f, 14.0f, 20.0f, 1 },
        { false, -200.0f, -199.0f, -148.0f, -142.0f, 1 }, { false, 10.0f, -50.0f, 10.0f, 16.0f, 1 },
        { false, nan, 0.0f, -102.0f, 10.0f, 0 },          { false, -20.0f, nan, -102.0f, 10.0f, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.frequency ? "frequency " : "level ") + juce::String (c.low) + ".." +
                      juce::String (c.high));
        // A new range for each case, so a refused request shows the defaults: 19.9..20100 and
        // -102..10.
        ViewportRange range;
        RangeListener listener;
        range.listeners.add (&listener);
        if (c.frequency)
            range.setFrequencyRange (c.low, c.high);
        else
            range.setLevelRange (c.low, c.high);
        EXPECT_FLOAT_EQ (c.frequency ? range.minFrequency : range.minLevel, c.storedLow);
        EXPECT_FLOAT_EQ (c.frequency ? range.maxFrequency : range.maxLevel, c.storedHigh);
        EXPECT_EQ (listener.calls, c.notifications);
        range.listeners.remove (&listener);
    }
}
} // namespace
