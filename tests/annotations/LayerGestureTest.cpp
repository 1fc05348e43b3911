/*
 * Drives an annotation layer through a window of its own with pointer and key events, then checks
 * what each gesture leaves in the model, the undo history and the selection. The fixture counts
 * the model's notifications and the layer's selection changes, so a test can show that a gesture
 * made exactly one edit, or none. Tests seed records straight into the model, act through the
 * pointer, and read the result back from the model and the layer. Where two clicks in a row must
 * not count as a double click, a test pumps messages for 450 ms between them.
 */
#include "annotations/AnnotationLayer.h"
#include "annotations/PlotMapping.h"
#include "tests/annotations/AnnotationSamples.h"
#include "tests/annotations/PlotTesting.h"
#include "tests/kit/Pointer.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using namespace annotation_testing;
using kestrovane::testing::Pointer;
using kestrovane::testing::TestWindow;

// The layer in a window of its own, driven by the pointer as a user drives it.
struct LayerInWindow : ::testing::Test
{
    // The layer is built on the model and the range, so both come before it: members are destroyed
    // in reverse order, and the layer has to go first.
    AnnotationModel model;
    ViewportRange range;
    AnnotationLayer layer { model, range };
    ChangeCounter changes;
    // Counts calls of onSelectionChanged. Tests whose preparation may already change the selection
    // set it back to 0 before the step they measure.
    int selectionChanges = 0;
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<Pointer> pointer;

    void SetUp() override
    {
        useTestRange (range);
        model.listeners.add (&changes);
        layer.onSelectionChanged = [this] { ++selectionChanges; };
        // The layer gets its size here rather than by setSize. It must match the spectrum size, or
        // xOf, yOf and at would name the wrong pixels.
        window = std::make_unique<TestWindow> (layer, spectrumWidth, spectrumHeight);
        pointer = std::make_unique<Pointer> (*window);
    }

    // The pointer works on the window and the window shows the layer, so they go in that order.
    // The counter is declared after the model and dies before it, so it has to leave the listener
    // list first, or the model would be left with a dangling pointer.
    void TearDown() override
    {
        pointer.reset();
        window.reset();
        model.listeners.remove (&changes);
    }

    // Key presses go to the component that has the focus, so the layer takes it before the press.
    // The result tells whether the press was consumed.
    bool key (int code, juce::ModifierKeys mods)
    {
        layer.grabKeyboardFocus();
        return pointer->key (juce::KeyPress (code, mods, 0));
    }
};

// No tool is chosen, so this also shows that a new layer starts with the measure tool. With 31
// bands from 20 Hz to 20 kHz, the click at 1000 Hz is stored as about 988 Hz.
TEST_F (LayerInWindow, MeasureClickSnapsToTheBandCentreAndIsOneUndoStep)
{
    layer.snapBandCount = [] { return 31; };
    layer.timelinePosition = [] { return 4.5; };
    pointer->click (layer, { xOf (1000.0f), 200.0f });

    ASSERT_EQ (model.measurements.size(), 1);
    const auto& m = *model.measurements[0];
    // 1 kHz lies in band 17 of 31; the measurement sits at the geometric centre of that band's edges.
    EXPECT_NEAR (m.freq, 20.0f * std::pow (1000.0f, 17.5f / 31.0f), 0.01f);
    EXPECT_EQ (m.colour, juce::Colour (0xffff6b6b)) << "the first colour of the cycle";
    EXPECT_EQ (m.timeline, 4.5);
    EXPECT_EQ (layer.getSelectedMeasurement(), m.id);
    EXPECT_EQ (model.historyIndex, 1);
    EXPECT_EQ (changes.calls, 1) << "one notification, of a finished record";

    // Anywhere in the same band is within the tolerance: nothing added, no undo state.
    kestrovane::testing::pumpMessages (450); // past the double-click time, so this is a click of its own
    // 1050 Hz lies at 17.8 of 31, still in band 17, so its centre is the 988 Hz that is already
    // measured. The other height, 300 instead of 200, makes no difference.
    pointer->click (layer, { xOf (1050.0f), 300.0f });
    EXPECT_EQ (model.measurements.size(), 1);
    EXPECT_EQ (model.historyIndex, 1);
}

// Without a band count the clicked frequency is kept as it is, and closeness is judged by ratio:
// 22 Hz is 10 % above 20 Hz and refused, 23 Hz is 15 % above and added.
TEST_F (LayerInWindow, MeasureClickWithoutBandsKeepsAwayFromItsNeighbours)
{
    pointer->click (layer, { 0.0f, 100.0f });
    ASSERT_EQ (model.measurements.size(), 1);
    EXPECT_NEAR (model.measurements[0]->freq, 20.0f, 0.01f);

    kestrovane::testing::pumpMessages (450);
    pointer->click (layer, { xOf (22.0f), 100.0f }); // within 12 % of 20 Hz
    EXPECT_EQ (model.measurements.size(), 1);
    kestrovane::testing::pumpMessages (450);
    pointer->click (layer, { xOf (23.0f), 100.0f });
    EXPECT_EQ (model.measurements.size(), 2);
    EXPECT_EQ (model.historyIndex, 2);
}

TEST_F (LayerInWindow, DrawingMakesOneFinishedStrokeAndOneUndoStep)
{
    layer.setTool (AnnotationLayer::drawTool);
    layer.newStrokeDrawingMode = 3;
    layer.timelinePosition = [] { return 7.5; };
    // Level, low and high are all -40 dB, while the stroke runs from -50 to -30 dB, so the caps
    // expected below must come from this query and not from the points.
    layer.analyserQuery = [] (float, float& level, float& weight, float& low, float& high) {
        level = -40.0f;
        weight = 1.0f;
        low = high = -40.0f;
        return true;
    };
    // Listeners must see the stroke finished: caps, mode and timeline are set before it is added.
    changes.onChange = [this] {
        // A failing ASSERT leaves only this callback, not the test, so the body checks the size
        // again before it reads the stroke.
        ASSERT_EQ (model.strokes.size(), 1);
        EXPECT_EQ (model.strokes[0]->drawingMode, 3);
        EXPECT_EQ (model.strokes[0]->displayCaps.size(), model.strokes[0]->displayPoints.size());
        EXPECT_EQ (model.strokes[0]->timeline, 7.5);
    };
    // The last argument is the distance dragged, not the end point: 300 px right and 100 px up,
    // which at 5 px per dB ends at -30 dB.
    pointer->pressDragRelease (layer, at (100.0f, -50.0f), { 300.0f, -100.0f });

    ASSERT_EQ (model.strokes.size(), 1);
    const auto& s = *model.strokes[0];
    ASSERT_EQ (s.displayPoints.size(), 2u) << "a straight drag simplifies to its two ends";
    EXPECT_NEAR (s.displayPoints[0].x, 100.0f, 0.5f);
    EXPECT_NEAR (s.displayPoints[0].y, -50.0f, 0.01f);
    EXPECT_EQ (s.rawPoints, s.displayPoints);
    EXPECT_EQ (s.displayCaps, (std::vector<float> { -40.0f, -40.0f }));
    EXPECT_EQ (s.rawCaps, s.displayCaps);
    EXPECT_FALSE (s.completed);
    EXPECT_EQ (layer.getSelectedStroke(), s.id);
    EXPECT_EQ (changes.calls, 1);
    EXPECT_EQ (model.historyIndex, 1);
    EXPECT_FALSE (layer.isDrawing());
    EXPECT_TRUE (layer.getStrokePixels().empty());

    // After the undo the model holds no stroke, so a notification of it would fail the callback's
    // check for exactly one.
    changes.onChange = nullptr;
    ASSERT_TRUE (model.undo());
    EXPECT_TRUE (model.strokes.isEmpty());
}

// An undo state pushed as soon as the button goes down would cost the state waiting to be redone.
// A stroke may therefore take its undo step only once it is known to be kept, and a click or a
// drag of about 1.4 px is not.
TEST_F (LayerInWindow, StrayDrawClicksLeaveTheRedoStatesAlone)
{
    // The state is pushed before the edit; undoing then leaves the measurement as the one thing to
    // redo.
    model.pushUndoState();
    addMeasurement (model, 1000.0f);
    ASSERT_TRUE (model.undo());
    ASSERT_TRUE (model.canRedo());
    const auto index = model.historyIndex;
    const auto states = model.history.size();

    layer.setTool (AnnotationLayer::drawTool);
    pointer->click (layer, { 400.0f, 200.0f });
    kestrovane::testing::pumpMessages (450);
    pointer->pressDragRelease (layer, { 500.0f, 200.0f }, { 1.0f, 1.0f }); // never 2 px from its start

    EXPECT_TRUE (model.strokes.isEmpty());
    EXPECT_EQ (model.historyIndex, index);
    EXPECT_EQ (model.history.size(), states);
    EXPECT_TRUE (model.redo()) << "the redo state survived";
    EXPECT_EQ (model.measurements.size(), 1);
}

TEST_F (LayerInWindow, RightButtonCancelsTheStrokeInProgress)
{
    layer.setTool (AnnotationLayer::drawTool);
    pointer->press (layer, { 100.0f, 100.0f });
    pointer->dragTo (layer, { 200.0f, 150.0f });
    ASSERT_TRUE (layer.isDrawing());
    // The pointer still holds the first button, so the second one goes straight to the layer's
    // mouseDown. The release that follows must find no stroke to finish.
    layer.mouseDown (mouseEvent (layer, { 200.0f, 150.0f }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_FALSE (layer.isDrawing());
    pointer->release (layer, { 200.0f, 150.0f });
    EXPECT_TRUE (model.strokes.isEmpty());
    EXPECT_TRUE (model.history.isEmpty());
}

TEST_F (LayerInWindow, ControlZUndoesAndShiftRedoesOnlyWhileALaterStateExists)
{
    for (const auto hz : { 100.0f, 1000.0f })
    {
        kestrovane::testing::pumpMessages (450);
        pointer->click (layer, { xOf (hz), 100.0f });
    }
    ASSERT_EQ (model.measurements.size(), 2);
    ASSERT_EQ (model.historyIndex, 2);

    const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);
    const juce::ModifierKeys ctrlShift (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier);
    // Measurements after each key: undo 1, redo 2, redo still 2, undo 1, undo 0. A press at either
    // end of the history changes nothing but is consumed all the same.
    EXPECT_TRUE (key ('z', ctrl));
    EXPECT_EQ (model.measurements.size(), 1);
    EXPECT_TRUE (key ('z', ctrlShift));
    EXPECT_EQ (model.measurements.size(), 2);
    // At the newest state a redo does nothing, and the next undo still steps back.
    EXPECT_TRUE (key ('z', ctrlShift));
    EXPECT_EQ (model.historyIndex, 2);
    EXPECT_TRUE (key ('z', ctrl));
    EXPECT_EQ (model.measurements.size(), 1);
    EXPECT_TRUE (key ('z', ctrl));
    EXPECT_TRUE (model.measurements.isEmpty());
    EXPECT_TRUE (key ('z', ctrl)) << "consumed at the oldest state too";

    // Only the exact combinations count. Plain Z, Ctrl+Alt+Z and Ctrl+Y are reported as not
    // consumed.
    EXPECT_FALSE (key ('z', {}));
    EXPECT_FALSE (key ('z', juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier)));
    EXPECT_FALSE (key ('y', ctrl));
}

TEST_F (LayerInWindow, EditToolSelectsAMeasurementThenAStrokeElseNothing)
{
    addMeasurement (model, 1000.0f);
    addStroke (model, { { 50.0f, -20.0f }, { 200.0f, -20.0f } });
    layer.setTool (AnnotationLayer::editTool);
    selectionChanges = 0;

    // At y 400 the click is far below the stroke at y 100 and 5 px beside the measurement, which
    // is hit by its x alone.
    pointer->click (layer, { xOf (1000.0f) + 5.0f, 400.0f });
    EXPECT_EQ (layer.getSelectedMeasurement(), model.measurements[0]->id);
    kestrovane::testing::pumpMessages (450);
    pointer->click (layer, { xOf (100.0f), yOf (-20.0f) + 4.0f });
    EXPECT_EQ (layer.getSelectedStroke(), model.strokes[0]->id);
    EXPECT_TRUE (layer.getSelectedMeasurement().isNull());
    kestrovane::testing::pumpMessages (450);
    pointer->click (layer, { xOf (100.0f), yOf (-60.0f) });
    EXPECT_FALSE (layer.hasSelection());
    // One call for each click: nothing to measurement, measurement to stroke, stroke to nothing.
    // Replacing a selection must not report a cleared state in between.
    EXPECT_EQ (selectionChanges, 3);
    EXPECT_TRUE (model.history.isEmpty()) << "selecting is no edit";
}

TEST_F (LayerInWindow, DoubleClickOpensTheSnapshotThenTheStrokeThenTheMeasurement)
{
    auto& m = addMeasurement (model, 100.0f);
    auto& s = addStroke (model, { { 50.0f, -20.0f }, { 200.0f, -20.0f } });
    auto snapshot = std::make_unique<AnnotationModel::Snapshot>();
    snapshot->bandCount = 1;
    snapshot->bandMagnitudes = { -80.0f };
    auto& snap = model.addSnapshot (std::move (snapshot));

    juce::StringArray calls;
    layer.onSnapshotDoubleClicked = [&] (AnnotationModel::Snapshot* p, juce::Point<int> where) {
        calls.add ("snapshot " + juce::String (p == &snap ? "ok" : "wrong") + " " + where.toString());
    };
    layer.onStrokeDoubleClicked = [&] (AnnotationModel::Stroke* p, juce::Point<int>) {
        calls.add ("stroke " + juce::String (p == &s ? "ok" : "wrong"));
    };
    layer.onMeasurementDoubleClicked = [&] (AnnotationModel::Measurement* p, juce::Point<int>) {
        calls.add ("measurement " + juce::String (p == &m ? "ok" : "wrong"));
    };
    layer.setTool (AnnotationLayer::editTool);

    // Two clicks without a pause make the double click; the pause after them keeps the next pair
    // from joining this one.
    const auto doubleClick = [this] (juce::Point<float> where) {
        pointer->click (layer, where);
        pointer->click (layer, where);
        kestrovane::testing::pumpMessages (450);
    };
    doubleClick ({ 300.0f, yOf (-80.0f) + 3.0f }); // the one band spans the whole width
    // The stroke and the measurement both pass through this point, and the stroke wins. At -50 dB,
    // 150 px lower, only the measurement is left.
    doubleClick ({ xOf (100.0f), yOf (-20.0f) });
    doubleClick ({ xOf (100.0f), yOf (-50.0f) });
    // The callback gets the position in whole layer pixels: -80 dB is y 400, and the click was 3
    // px below it.
    EXPECT_EQ (calls.joinIntoString ("; "), "snapshot ok 300, 403; stroke ok; measurement ok");
    EXPECT_EQ (layer.getSelectedMeasurement(), m.id);
}

TEST_F (LayerInWindow, HiddenLayersLeaveOnlyBandsToHit)
{
    addMeasurement (model, 1000.0f);
    addStroke (model, { { 50.0f, -20.0f }, { 200.0f, -20.0f } });
    addBand (model, true, -60.0f, -40.0f);
    model.layersVisible = false;
    EXPECT_EQ (layer.measurementAt (xOf (1000.0f)), nullptr);
    EXPECT_EQ (layer.strokeAt (at (100.0f, -20.0f)), nullptr);
    // The band covers y 200 to 300, so -50 dB at y 250 hits it. The click below, at y 100, misses
    // it and must select nothing, though the hidden measurement lies at that very frequency.
    EXPECT_EQ (layer.bandAt (at (100.0f, -50.0f)), model.bands[0]);

    layer.setTool (AnnotationLayer::editTool);
    pointer->click (layer, at (1000.0f, -20.0f));
    EXPECT_FALSE (layer.hasSelection());

    // Nothing of what the measure tool would add could be seen: it adds nothing and takes no undo step.
    layer.setTool (AnnotationLayer::measureTool);
    pointer->click (layer, at (5000.0f, -20.0f));
    EXPECT_EQ (model.measurements.size(), 1);
    EXPECT_TRUE (model.history.isEmpty());
}

TEST_F (LayerInWindow, ChangingToolDropsTheStrokeAndTheSelection)
{
    auto& m = addMeasurement (model, 1000.0f);
    layer.selectMeasurement (m);
    layer.setTool (AnnotationLayer::drawTool);
    EXPECT_FALSE (layer.hasSelection());
    pointer->press (layer, { 100.0f, 100.0f });
    pointer->dragTo (layer, { 200.0f, 200.0f });
    // The tool changes while the button is still down. The stroke is dropped at once, and the
    // later release must not add it after all.
    layer.setTool (AnnotationLayer::editTool);
    EXPECT_FALSE (layer.isDrawing());
    pointer->release (layer, { 200.0f, 200.0f });
    EXPECT_TRUE (model.strokes.isEmpty());
}

TEST_F (LayerInWindow, SelectionForgetsRecordsThatAreGone)
{
    auto& m = addMeasurement (model, 1000.0f);
    layer.selectMeasurement (m);
    // Selecting may already have reported a change, so the count starts again. The one call
    // expected below is the layer's own answer to the removal in the model.
    selectionChanges = 0;
    model.removeMeasurement (m.id);
    EXPECT_TRUE (layer.getSelectedMeasurement().isNull());
    EXPECT_EQ (selectionChanges, 1);
}

TEST_F (LayerInWindow, TimerRunsWhileAStrokeShowsOrTheMeasureToolHovers)
{
    layer.setTool (AnnotationLayer::editTool);
    EXPECT_FALSE (layer.isTimerRunning());
    pointer->moveTo (layer, { 300.0f, 300.0f });
    EXPECT_FALSE (layer.isTimerRunning()) << "the edit tool has no readout";
    layer.setTool (AnnotationLayer::measureTool);
    pointer->moveTo (layer, { 310.0f, 300.0f });
    EXPECT_TRUE (layer.isTimerRunning()) << "the readout follows the live level";
    layer.setTool (AnnotationLayer::editTool);
    EXPECT_FALSE (layer.isTimerRunning());
    // A visible stroke is enough to keep the timer running under the edit tool too, since the
    // timer callback refreshes its live curves.
    auto& s = addStroke (model, { { 50.0f, -20.0f }, { 200.0f, -20.0f } });
    EXPECT_TRUE (layer.isTimerRunning());
    s.visible = false;
    // Writing the field notifies nobody, so the test does it, and the layer then looks again at
    // whether it needs its timer.
    model.notifyListeners();
    EXPECT_FALSE (layer.isTimerRunning());
}
} // namespace
