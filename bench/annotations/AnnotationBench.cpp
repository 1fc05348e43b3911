// The annotation model's XML form, undo step and stroke geometry at sizes a long session reaches:
// a model of 50 strokes of 500 drawn points (row 4, 2 and band-locked) and 20 snapshots with 16,384
// FFT magnitudes and a frozen drawing each. Text parsing is shown beside JUCE's bare parser and the
// scan that guards it alone; the geometry over 1,000 to 100,000 points shows that
// simplification and resampling grow with the point count.

#include "annotations/AnnotationModel.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
// Frequencies are spaced evenly on a logarithmic scale, from 20 up to just below 20,000: with 500
// points, point 250 lies at 20 * sqrt (1000), about 632. Levels stay between -83 and -37. The
// generator is passed by reference, so successive calls give different curves.
std::vector<juce::Point<float>> wobble (int count, std::mt19937& random)
{
    std::uniform_real_distribution<float> jitter (-3.0f, 3.0f);
    std::vector<juce::Point<float>> points;
    for (int i = 0; i < count; ++i)
        points.push_back ({ 20.0f * std::pow (1000.0f, (float) i / (float) count),
                            -60.0f + 20.0f * std::sin ((float) i * 0.05f) + jitter (random) });
    return points;
}

// The fixed seed gives every run the same model, which keeps timings comparable.
void fill (AnnotationModel& model)
{
    std::mt19937 random (1);
    for (int i = 0; i < 50; ++i)
    {
        auto& stroke = *model.strokes.add (std::make_unique<AnnotationModel::Stroke>());
        stroke.rawPoints = wobble (500, random);
        stroke.rawCaps = std::vector<float> (500, -10.0f);
        // The scales take turns, so 17 strokes get 4, 17 get 5 and 16 get 9.
        stroke.pointScale = i % 3 == 0 ? 4 : (i % 3 == 1 ? 5 : 9);
        // Called once points, caps and scale are set, since it works from them. The 31 matches the
        // snapshots' bandCount below.
        stroke.recompute (31);
    }
    for (int i = 0; i < 20; ++i)
    {
        auto& snapshot = *model.snapshots.add (std::make_unique<AnnotationModel::Snapshot>());
        snapshot.fftMagnitudes = std::vector<float> (16384, -90.0f);
        snapshot.bandMagnitudes = std::vector<float> (31, -40.0f);
        snapshot.bandCount = 31;
        AnnotationModel::Stroke frozen;
        frozen.displayPoints = frozen.rawPoints = wobble (200, random);
        // One value for each of the 200 points in all three lists.
        frozen.frozenDrUpper = frozen.frozenDrLower = frozen.frozenLevelEdge = std::vector<float> (200, -50.0f);
        snapshot.frozenStrokes.push_back (frozen);
    }
    for (int i = 0; i < 100; ++i)
        model.measurements.add (std::make_unique<AnnotationModel::Measurement>())->freq = 20.0f + 100.0f * (float) i;
}

// Filled on the first call and shared by the benchmarks after that. The reference is const, so a
// benchmark that changes a model has to build its own from the XML.
const AnnotationModel& sessionModel()
{
    static AnnotationModel model;
    static const bool filled = (fill (model), true);
    juce::ignoreUnused (filled);
    return model;
}

// The model is fetched before the loop, so filling it is not timed. The returned XML is a
// temporary, so freeing it is.
void BM_CreateXml (benchmark::State& state)
{
    const auto& model = sessionModel();
    for (auto _ : state)
        benchmark::DoNotOptimize (model.createXml());
}
BENCHMARK (BM_CreateXml)->Unit (benchmark::kMillisecond);

// Every iteration restores into the same model, so all but the first start from one that has
// already been restored.
void BM_RestoreFromXml (benchmark::State& state)
{
    const auto xml = sessionModel().createXml();
    AnnotationModel model;
    for (auto _ : state)
        model.restoreFromXml (*xml);
}
BENCHMARK (BM_RestoreFromXml)->Unit (benchmark::kMillisecond);

void BM_PushUndoState (benchmark::State& state)
{
    AnnotationModel model;
    model.restoreFromXml (*sessionModel().createXml());
    for (auto _ : state)
        model.pushUndoState();
    // The library chooses the number of iterations; this shows how many states the history holds
    // after them.
    state.counters["states"] = (double) model.history.size();
}
BENCHMARK (BM_PushUndoState)->Unit (benchmark::kMillisecond);

void BM_ParseText (benchmark::State& state)
{
    const auto text = sessionModel().createXml()->toString();
    for (auto _ : state)
        benchmark::DoNotOptimize (AnnotationModel::parseXml (text));
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.getNumBytesAsUTF8());
}
BENCHMARK (BM_ParseText)->Unit (benchmark::kMillisecond);

// The scan alone: without its closing tag the text is walked to its end and refused there.
void BM_ScanTextAlone (benchmark::State& state)
{
    // The closing tag </Annotations> is 14 characters long. trimEnd comes first because trailing
    // white space would otherwise be counted among them and leave part of the tag behind.
    const auto text = sessionModel().createXml()->toString().trimEnd().dropLastCharacters (14);
    for (auto _ : state)
        benchmark::DoNotOptimize (AnnotationModel::parseXml (text));
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.getNumBytesAsUTF8());
}
BENCHMARK (BM_ScanTextAlone)->Unit (benchmark::kMillisecond);

// The baseline for BM_ParseText: the same text given straight to JUCE, so the difference between
// the two is the cost of the guard.
void BM_ParseTextJuceAlone (benchmark::State& state)
{
    const auto text = sessionModel().createXml()->toString();
    for (auto _ : state)
        benchmark::DoNotOptimize (juce::parseXML (text));
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.getNumBytesAsUTF8());
}
BENCHMARK (BM_ParseTextJuceAlone)->Unit (benchmark::kMillisecond);

// More points make a longer line, not a denser one: a wave takes about 628 points, so 1,000 points
// hold 1.6 waves and 100,000 hold 159.
void BM_SimplifyPolyline (benchmark::State& state)
{
    std::mt19937 random (2);
    std::vector<juce::Point<float>> pixels;
    std::uniform_real_distribution<float> jitter (-1.5f, 1.5f);
    for (int i = 0; i < state.range (0); ++i)
        pixels.push_back ({ (float) i * 0.5f, 300.0f + 100.0f * std::sin ((float) i * 0.01f) + jitter (random) });
    for (auto _ : state)
        benchmark::DoNotOptimize (simplifyPolyline (pixels, 2.0f));
    // An items rate that stays level over the three sizes means that the time grows in proportion
    // to the points.
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_SimplifyPolyline)->Arg (1000)->Arg (10000)->Arg (100000)->Unit (benchmark::kMicrosecond);

// Here wobble packs more points into the same frequency range as the count rises. No caps are set,
// so only the points are measured.
void BM_RecomputeArcLength (benchmark::State& state)
{
    std::mt19937 random (3);
    AnnotationModel::Stroke stroke;
    stroke.rawPoints = wobble ((int) state.range (0), random);
    stroke.pointScale = 5;
    for (auto _ : state)
        stroke.recompute (0);
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_RecomputeArcLength)->Arg (1000)->Arg (10000)->Arg (100000)->Unit (benchmark::kMicrosecond);

// Differs from BM_RecomputeArcLength in the point scale, 9 instead of 5, and in passing 31 bands
// where that one passes 0.
void BM_RecomputeBands (benchmark::State& state)
{
    std::mt19937 random (4);
    AnnotationModel::Stroke stroke;
    stroke.rawPoints = wobble ((int) state.range (0), random);
    stroke.pointScale = 9;
    for (auto _ : state)
        stroke.recompute (31);
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_RecomputeBands)->Arg (1000)->Arg (10000)->Arg (100000)->Unit (benchmark::kMicrosecond);
} // namespace
