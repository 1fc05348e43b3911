#include "annotations/AnnotationModel.h"
#include "tests/annotations/AnnotationSamples.h"

#include <gtest/gtest.h>

namespace
{
using annotation_testing::textOf;

// Each edit the way the components make one: push, change, notify.
struct HistoryFixture : ::testing::Test
{
    AnnotationModel model;
    annotation_testing::ChangeCounter counter;

    void SetUp() override { model.listeners.add (&counter); }
    void TearDown() override { model.listeners.remove (&counter); }

    void addMeasurement (float freq)
    {
        model.pushUndoState();
        auto measurement = std::make_unique<AnnotationModel::Measurement>();
        measurement->freq = freq;
        model.addMeasurement (std::move (measurement));
    }

    std::vector<float> frequencies() const
    {
        std::vector<float> result;
        for (const auto* measurement : model.measurements)
            result.push_back (measurement->freq);
        return result;
    }
};

TEST_F (HistoryFixture, KeepsTheNewestHundredStates)
{
    for (int i = 0; i < 101; ++i)
        addMeasurement (100.0f + (float) i);
    EXPECT_EQ (model.history.size(), 100);
    EXPECT_EQ (model.historyIndex, 100);
    // The oldest state (the empty model) is gone: the first kept one holds one measurement.
    EXPECT_EQ (model.history[0]->measurements.size(), 1u);

    // The first undo parks the live state beyond the hundred; the next push trims it again.
    EXPECT_TRUE (model.undo());
    EXPECT_EQ (model.history.size(), 101);
    addMeasurement (5000.0f);
    EXPECT_EQ (model.history.size(), 100);
    EXPECT_EQ (model.historyIndex, 100);
}

TEST_F (HistoryFixture, UndoAndRedoDoNothingAtTheEnds)
{
    EXPECT_FALSE (model.undo());
    EXPECT_TRUE (model.history.isEmpty());
    addMeasurement (100.0f);
    const auto calls = counter.calls;
    EXPECT_FALSE (model.redo());
    EXPECT_EQ (model.historyIndex, 1);
    EXPECT_EQ (model.history.size(), 1);
    EXPECT_EQ (counter.calls, calls);
}

TEST_F (HistoryFixture, UndoingEverythingAndRedoingItReturnsToTheLiveState)
{
    addMeasurement (100.0f);
    addMeasurement (200.0f);
    const auto live = textOf (model);

    EXPECT_TRUE (model.undo());
    EXPECT_EQ (frequencies(), std::vector<float> ({ 100.0f }));
    EXPECT_TRUE (model.undo());
    EXPECT_TRUE (frequencies().empty());
    EXPECT_FALSE (model.undo());

    EXPECT_TRUE (model.redo());
    EXPECT_EQ (frequencies(), std::vector<float> ({ 100.0f }));
    EXPECT_TRUE (model.redo());
    EXPECT_EQ (textOf (model), live);
}

// One redo too many used to step past the states, so the next undo parked the live state again and
// restored it: nothing visible happened.
TEST_F (HistoryFixture, ARedoTooManyLeavesTheNextUndoWorking)
{
    addMeasurement (100.0f);
    addMeasurement (200.0f);
    model.undo();
    model.redo();
    const auto index = model.historyIndex;
    const auto states = model.history.size();
    const auto calls = counter.calls;

    EXPECT_FALSE (model.canRedo());
    EXPECT_FALSE (model.redo());
    EXPECT_EQ (model.historyIndex, index);
    EXPECT_EQ (model.history.size(), states);
    EXPECT_EQ (counter.calls, calls);

    EXPECT_TRUE (model.undo());
    EXPECT_EQ (frequencies(), std::vector<float> ({ 100.0f }));
    EXPECT_EQ (model.history.size(), states);
}

TEST_F (HistoryFixture, AnEditAfterUndoDropsTheRedoStates)
{
    addMeasurement (100.0f);
    addMeasurement (200.0f);
    model.undo();
    addMeasurement (300.0f);
    EXPECT_FALSE (model.redo());
    EXPECT_EQ (frequencies(), std::vector<float> ({ 100.0f, 300.0f }));
    EXPECT_EQ (model.historyIndex, model.history.size());

    EXPECT_TRUE (model.undo());
    EXPECT_EQ (frequencies(), std::vector<float> ({ 100.0f }));
    EXPECT_TRUE (model.redo());
    EXPECT_EQ (frequencies(), std::vector<float> ({ 100.0f, 300.0f }));
}

TEST_F (HistoryFixture, EachUndoOrRedoNotifiesOnce)
{
    addMeasurement (100.0f);
    counter.calls = 0;
    model.undo();
    EXPECT_EQ (counter.calls, 1);
    model.redo();
    EXPECT_EQ (counter.calls, 2);
}

// A random walk of edits, undos and redos against a plain list of texts with a cursor.
TEST_F (HistoryFixture, RandomSequencesMatchAListOfStates)
{
    std::mt19937_64 random (7);
    std::vector<juce::String> states { textOf (model) };
    size_t current = 0;
    for (int step = 0; step < 400; ++step)
    {
        const auto action = std::uniform_int_distribution<int> (0, 2) (random);
        if (action == 0)
        {
            addMeasurement ((float) step + 20.0f);
            states.resize (current + 1);
            states.push_back (textOf (model));
            if (states.size() > (size_t) AnnotationModel::maxUndoStates + 1)
                states.erase (states.begin());
            current = states.size() - 1;
        }
        else if (action == 1)
        {
            EXPECT_EQ (model.undo(), current > 0);
            if (current > 0)
                --current;
        }
        else
        {
            EXPECT_EQ (model.redo(), current + 1 < states.size());
            if (current + 1 < states.size())
                ++current;
        }
        ASSERT_EQ (textOf (model), states[current]) << "step " << step;
    }
}

// A state shares what the edit left alone with the state before it; only the changed record is copied.
TEST_F (HistoryFixture, StatesShareTheRecordsAnEditLeftAlone)
{
    for (int i = 0; i < 5; ++i)
        addMeasurement (100.0f * (float) (i + 1));
    model.pushUndoState();
    model.measurements[2]->note = "edited";
    model.pushUndoState();
    ASSERT_EQ (model.history.size(), 7);
    const auto& before = *model.history[5];
    const auto& after = *model.history[6];
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (before.measurements[i] == after.measurements[i], i != 2) << i;
    EXPECT_LT (after.ownBytes, after.bytes);

    // Undo gives each record back as a copy of its own: changing one never reaches a stored state.
    ASSERT_TRUE (model.undo());
    model.measurements[0]->note = "changed after the undo";
    EXPECT_EQ (model.history[5]->measurements[0]->note, "");
}

// Each edit changes a large stroke: past the budget the oldest states go, the newest stays, and undo still
// walks back through those that are left.
TEST_F (HistoryFixture, TheOldestStatesGoPastTheMemoryBudget)
{
    auto& stroke = *model.strokes.add (std::make_unique<AnnotationModel::Stroke>());
    for (int i = 0; i < 40000; ++i)
        stroke.rawPoints.push_back ({ 20.0f + (float) i * 0.5f, -40.0f });
    stroke.recompute (0);
    for (int edit = 0; edit < 60; ++edit)
    {
        model.pushUndoState();
        model.strokes[0]->note = juce::String (edit);
        model.strokes[0]->rawPoints[0].y = (float) edit;
    }
    size_t held = 0;
    for (const auto* state : model.history)
        held += state->ownBytes;
    EXPECT_LE (held, AnnotationModel::historyBudget (*model.history.getLast()));
    EXPECT_GE (model.history.size(), 16);
    EXPECT_LT (model.history.size(), 60);
    EXPECT_EQ (model.historyIndex, model.history.size());

    const auto kept = model.history.size();
    for (int i = 0; i < kept; ++i)
        ASSERT_TRUE (model.undo());
    EXPECT_FALSE (model.undo());
    EXPECT_EQ (model.strokes[0]->note, juce::String (59 - kept)) << "the oldest kept state, pushed before that edit";
}

TEST_F (HistoryFixture, AnIndexSetOutsideTheHistoryIsReadAsItsEnd)
{
    addMeasurement (100.0f);
    model.historyIndex = 50;
    EXPECT_TRUE (model.undo());
    EXPECT_TRUE (frequencies().empty());
    model.historyIndex = -3;
    EXPECT_FALSE (model.undo());
    model.pushUndoState();
    EXPECT_EQ (model.historyIndex, 1);
    EXPECT_EQ (model.history.size(), 1);
}
} // namespace
