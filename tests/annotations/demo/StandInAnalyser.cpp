/*
 * Computes a fixed, repeatable spectrum from formulas and paints it as a grid, band bars and a
 * curve. The painting, the demo's hooks and the demo model use the same level function, which is
 * why readouts and drawings agree with the picture. A change of range or theme triggers a repaint.
 */
#include "tests/annotations/demo/StandInAnalyser.h"

#include "annotations/AnnotationModel.h"
#include "annotations/PlotMapping.h"

#include <cmath>

namespace annotation_demo
{
namespace
{
// A bell curve that is 1 at zero and falls to about 0.37 at the square root of width, so a width
// of 0.25 reaches half an octave.
float bump (float octaves, float width)
{
    return std::exp (-(octaves * octaves) / width);
}
} // namespace

float standInLevel (float hz)
{
    // The clamp to 1 Hz keeps the logarithm finite at 0 Hz.
    const auto octave = std::log2 (juce::jmax (1.0f, hz) / 1000.0f);
    const auto ripple = 1.5f * std::sin (octave * 7.3f) + 0.8f * std::sin (octave * 19.0f);
    const auto rollOff = hz > 12000.0f ? -24.0f * std::log2 (hz / 12000.0f) : 0.0f;
    const auto subs = hz < 40.0f ? -18.0f * std::log2 (40.0f / juce::jmax (1.0f, hz)) : 0.0f;
    // Falls 3 dB per octave around -34 dB at 1000 Hz, with peaks at 80 and 2800 Hz.
    return -34.0f - 3.0f * octave + 14.0f * bump (std::log2 (hz / 80.0f), 0.25f) +
           7.0f * bump (std::log2 (hz / 2800.0f), 0.4f) + ripple + rollOff + subs;
}

float standInRangeLow (float hz)
{
    // Lies 14 to 18 dB under the level, deepest at 200 Hz.
    return standInLevel (hz) - 14.0f - 4.0f * bump (std::log2 (hz / 200.0f), 1.5f);
}

float standInRangeHigh (float hz)
{
    return standInLevel (hz) + 4.0f;
}

float standInWeight (float hz)
{
    // Stays between 0.5 and 1. Two octaves from 1000 Hz it is about 0.68.
    return 0.5f + 0.5f * bump (std::log2 (hz / 1000.0f), 4.0f);
}

StandInAnalyser::StandInAnalyser (ViewportRange& r)
    : range (r)
{
    // The range is held by reference and must outlive this component, which leaves both listener
    // lists in its destructor.
    range.listeners.add (this);
    Theme::addListener (this);
}

StandInAnalyser::~StandInAnalyser()
{
    Theme::removeListener (this);
    range.listeners.remove (this);
}

void StandInAnalyser::paint (juce::Graphics& g)
{
    const auto map = PlotMapping::of (range, (float) getWidth(), (float) getHeight());
    g.setColour (Theme::panelFill (1.0f).darker (Theme::isDark() ? 0.2f : 0.02f));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);

    g.setColour (Theme::textGhost().withMultipliedAlpha (2.5f));
    for (const auto hz : { 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f })
        g.fillRect (map.xOf (hz), 0.0f, 1.0f, map.height);
    for (auto db = -96.0f; db <= 0.0f; db += 12.0f)
        g.fillRect (0.0f, map.yOf (db), map.width, 1.0f);

    const auto accent = Theme::accent();
    for (int i = 0; i < bands; ++i)
    {
        // Each side gives up one pixel, leaving a gap of two between neighbouring bars.
        const auto x0 = map.xOf (AnalyserBands::edge (i, bands)) + 1.0f;
        const auto x1 = map.xOf (AnalyserBands::edge (i + 1, bands)) - 1.0f;
        const auto top = map.yOf (standInLevel (AnnotationModel::bandCentreFrequency (i, bands)) - 6.0f);
        g.setColour (accent.withAlpha (0.08f));
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (x0, top, x1, map.height));
        g.setColour (accent.withAlpha (0.3f));
        g.fillRect (x0, top, x1 - x0, 1.5f);
    }

    juce::Path curve;
    for (int x = 0; x <= getWidth(); x += 2)
    {
        const auto y = map.yOf (standInLevel (map.frequencyAt ((float) x)));
        if (x == 0)
            curve.startNewSubPath ((float) x, y);
        else
            curve.lineTo ((float) x, y);
    }
    g.setColour (Theme::text().withAlpha (0.55f));
    g.strokePath (curve, juce::PathStrokeType (1.2f));
}
} // namespace annotation_demo
