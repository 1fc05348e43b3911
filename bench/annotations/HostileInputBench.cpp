// What an annotations text can make the model do, each crafted case beside its control: ids whose
// juce::Uuid hashes collide beside random ids (restore, undo and redo); one element of 160,000
// distinct attribute names beside the same count of repeated names; and the undo history of a file of
// 20,000 three-point strokes at point scale 16 (960,000 display points): the time of a push and the
// memory the history takes beside the size of the model's text.

#include "annotations/AnnotationModel.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <array>
#include <random>

namespace
{
// juce::Uuid::hash is the bytes read as base-101 digits: in each of the eight byte pairs (a, b) with
// 101 a + b the same, three pairs give one sum, so 3^8 ids share each hash. The first pair's sum picks
// one of several such groups.
std::vector<juce::Uuid> craftedIds (int count)
{
    std::vector<juce::Uuid> ids;
    for (int i = 0; (int) ids.size() < count; ++i)
    {
        std::array<juce::uint8, 16> bytes {};
        auto digits = i;
        for (int pair = 0; pair < 8; ++pair, digits /= 3)
        {
            const auto a = digits % 3;
            const auto sum = pair == 0 ? 255 - i / 6561 : 255;
            bytes[(size_t) pair * 2] = (juce::uint8) a;
            bytes[(size_t) pair * 2 + 1] = (juce::uint8) (sum - 101 * a);
        }
        ids.emplace_back (bytes.data());
    }
    return ids;
}

std::vector<juce::Uuid> randomIds (int count)
{
    std::vector<juce::Uuid> ids ((size_t) count);
    return ids;
}

std::vector<juce::Uuid> idsFor (const benchmark::State& state, int count)
{
    return state.range (0) != 0 ? craftedIds (count) : randomIds (count);
}

const char* idKind (const benchmark::State& state)
{
    return state.range (0) != 0 ? "crafted ids" : "random ids";
}

void addMeasurements (AnnotationModel& model, const std::vector<juce::Uuid>& ids)
{
    for (const auto& id : ids)
    {
        auto& measurement = *model.measurements.add (std::make_unique<AnnotationModel::Measurement>());
        measurement.id = id;
    }
}

void BM_RestoreMeasurements (benchmark::State& state)
{
    AnnotationModel source;
    addMeasurements (source, idsFor (state, 40000));
    const auto xml = source.createXml();
    AnnotationModel model;
    for (auto _ : state)
        model.restoreFromXml (*xml);
    state.SetLabel (idKind (state));
    state.counters["kept"] = (double) model.measurements.size();
}
BENCHMARK (BM_RestoreMeasurements)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

void BM_RestoreBandsAndModifications (benchmark::State& state)
{
    AnnotationModel source;
    const auto ids = idsFor (state, 80000);
    for (size_t i = 0; i < 40000; ++i)
    {
        source.bands.add (std::make_unique<AnnotationModel::Band>())->id = ids[i];
        auto& modification = *source.modifications.add (std::make_unique<AnnotationModel::Modification>());
        modification.id = ids[40000 + i];
        modification.bandId = ids[i];
    }
    const auto xml = source.createXml();
    AnnotationModel model;
    for (auto _ : state)
        model.restoreFromXml (*xml);
    state.SetLabel (idKind (state));
    state.counters["kept"] = (double) model.modifications.size();
}
BENCHMARK (BM_RestoreBandsAndModifications)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

// One undo and one redo per iteration, of a model of 20,000 measurements.
void BM_UndoRedo (benchmark::State& state)
{
    AnnotationModel source;
    addMeasurements (source, idsFor (state, 20000));
    AnnotationModel model;
    model.restoreFromXml (*source.createXml());
    model.pushUndoState();
    model.measurements.getLast()->note = "edited";
    for (auto _ : state)
    {
        model.undo();
        model.redo();
    }
    state.SetLabel (idKind (state));
}
BENCHMARK (BM_UndoRedo)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

juce::String attributesText (bool distinct, int count)
{
    juce::String text;
    text.preallocateBytes ((size_t) count * 16);
    text << "<Annotations";
    for (int i = 0; i < count; ++i)
        text << " a" << (distinct ? i : 0) << "=\"1\"";
    return text << "/>";
}

// JUCE keeps every attribute name in a global pool for the rest of the process: this runs last.
void BM_ParseAttributeNames (benchmark::State& state)
{
    const auto text = attributesText (state.range (0) != 0, 160000);
    for (auto _ : state)
        benchmark::DoNotOptimize (AnnotationModel::parseXml (text));
    state.SetLabel (state.range (0) != 0 ? "160,000 distinct names" : "160,000 repeated names");
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.getNumBytesAsUTF8());
}

//==============================================================================
// The file: 20,000 strokes of three drawn points at point scale 16, read from its text.
const juce::String& strokesText()
{
    static const auto text = [] {
        std::mt19937 random (5);
        std::uniform_real_distribution<float> level (-80.0f, -10.0f);
        AnnotationModel model;
        for (int i = 0; i < 20000; ++i)
        {
            auto& stroke = *model.strokes.add (std::make_unique<AnnotationModel::Stroke>());
            const auto low = 30.0f + (float) (i % 500) * 20.0f;
            stroke.rawPoints = { { low, level (random) }, { low * 1.5f, level (random) }, { low * 2.0f, level (random) } };
            stroke.rawCaps = { -5.0f, -6.0f, -7.0f };
            stroke.pointScale = 8;
            stroke.displayPoints = stroke.rawPoints; // what a file holds before the reader recomputes
            stroke.displayCaps = stroke.rawCaps;
        }
        return model.createXml()->toString();
    }();
    return text;
}

size_t heapInUse()
{
    return mallinfo2().uordblks;
}

// Each iteration an edit of one stroke's note and its push, as the components make them; after
// range(0) pushes the heap the history holds is set beside the size of the model's text.
void BM_PushUndoForManyStrokes (benchmark::State& state)
{
    AnnotationModel model;
    model.restoreFromXml (*AnnotationModel::parseXml (strokesText()));
    const auto modelText = (double) model.createXml()->toString().getNumBytesAsUTF8();
    const auto heapBefore = heapInUse();
    int pushes = 0;
    for (auto _ : state)
    {
        model.pushUndoState();
        model.strokes[pushes % model.strokes.size()]->note = juce::String (pushes);
        ++pushes;
    }
    const auto history = (double) (heapInUse() - heapBefore);
    state.counters["states"] = (double) model.history.size();
    state.counters["historyMB"] = history / 1.0e6;
    state.counters["modelTextMB"] = modelText / 1.0e6;
    state.counters["historyPerText"] = history / modelText;
    state.counters["displayPoints"] = [&model] {
        double points = 0;
        for (const auto* stroke : model.strokes)
            points += (double) stroke->displayPoints.size();
        return points;
    }();
}
BENCHMARK (BM_PushUndoForManyStrokes)->Iterations (4)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PushUndoForManyStrokes)->Name ("BM_PushUndoForManyStrokes/past the bound")->Iterations (120)->Unit (benchmark::kMillisecond);

BENCHMARK (BM_ParseAttributeNames)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
} // namespace
