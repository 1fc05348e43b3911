// The annotation components at the sizes a long session reaches, against their frame budgets: one 30 Hz
// tick of the layer (live curves for 20 drawings of 100 points, then a full paint of 1200 x 600 px) must
// stay well inside 33 ms; a rebuild of the Layers panel's 200 rows runs on every model notification;
// the snapshot hit test walks 16,384 FFT bins per column on every double click.

#include "annotations/AnnotationLayer.h"
#include "annotations/LayersPanel.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
bool analyser (float hz, float& level, float& weight, float& low, float& high)
{
    level = -40.0f + 6.0f * std::sin (std::log (hz));
    weight = 0.7f;
    low = level - 12.0f;
    high = level + 4.0f;
    return true;
}

void addStrokes (AnnotationModel& model, int strokes, int points)
{
    for (int s = 0; s < strokes; ++s)
    {
        auto stroke = std::make_unique<AnnotationModel::Stroke>();
        for (int i = 0; i < points; ++i)
        {
            const auto hz = 30.0f * std::pow (600.0f, (float) i / (float) (points - 1));
            stroke->displayPoints.push_back ({ hz, -70.0f + (float) s * 2.0f + 8.0f * std::sin ((float) i * 0.2f) });
        }
        stroke->rawPoints = stroke->displayPoints;
        stroke->drawingMode = s % 4;
        model.addStroke (std::move (stroke));
    }
}

void BM_LayerTick (benchmark::State& state)
{
    AnnotationModel model;
    ViewportRange range;
    addStrokes (model, 20, 100);
    AnnotationLayer layer (model, range);
    layer.analyserQuery = analyser;
    layer.setSize (1200, 600);
    juce::Image frame (juce::Image::ARGB, 1200, 600, true);
    for (auto _ : state)
    {
        layer.timerCallback();
        juce::Graphics g (frame);
        layer.paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_LayerTick)->Unit (benchmark::kMillisecond);

void BM_LayersPanelRebuild (benchmark::State& state)
{
    AnnotationModel model;
    for (int i = 0; i < 200; ++i)
    {
        auto measurement = std::make_unique<AnnotationModel::Measurement>();
        measurement->freq = 20.0f + 90.0f * (float) i;
        measurement->note = "Measurement " + juce::String (i) + " with a note long enough to wrap onto a second line";
        model.addMeasurement (std::move (measurement));
    }
    LayersPanel panel (model);
    panel.setSize (300, 600);
    for (auto _ : state)
        panel.annotationsChanged();
    state.counters["rows"] = (double) panel.getContent().getRows().size();
}
BENCHMARK (BM_LayersPanelRebuild)->Unit (benchmark::kMillisecond);

// The same with every note new each time: nothing measured before, as when a host loads a file.
void BM_LayersPanelRebuildNewNotes (benchmark::State& state)
{
    AnnotationModel model;
    for (int i = 0; i < 200; ++i)
        model.addMeasurement (std::make_unique<AnnotationModel::Measurement>()).freq = 20.0f + 90.0f * (float) i;
    LayersPanel panel (model);
    panel.setSize (300, 600);
    int generation = 0;
    for (auto _ : state)
    {
        ++generation;
        for (int i = 0; i < model.measurements.size(); ++i)
            model.measurements[i]->note = "Take " + juce::String (generation) + " of note " + juce::String (i) +
                                          ", long enough to wrap onto a second line";
        panel.annotationsChanged();
    }
}
BENCHMARK (BM_LayersPanelRebuildNewNotes)->Unit (benchmark::kMillisecond);

void BM_SnapshotHitTest (benchmark::State& state)
{
    AnnotationModel model;
    ViewportRange range;
    auto snapshot = std::make_unique<AnnotationModel::Snapshot>();
    snapshot->fftMagnitudes.assign (16384, -90.0f);
    snapshot->bandCount = 31;
    snapshot->bandMagnitudes.assign (31, -50.0f);
    model.addSnapshot (std::move (snapshot));
    AnnotationLayer layer (model, range);
    layer.setSize (1200, 600);
    float x = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (layer.snapshotAt ({ x, 10.0f }));
        x = x < 1199.0f ? x + 1.0f : 0.0f;
    }
}
BENCHMARK (BM_SnapshotHitTest)->Unit (benchmark::kMicrosecond);
} // namespace
