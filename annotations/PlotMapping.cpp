/*
 * Converts between a view's pixels and its frequencies and levels, with xOf and frequencyAt as one
 * inverse pair and yOf and levelAt as the other, and divides the analyser's span into bands of
 * equal ratio.
 */
#include "annotations/PlotMapping.h"

#include "annotations/AnnotationModel.h"

#include <cmath>
#include <limits>

PlotMapping PlotMapping::of (const ViewportRange& range, float w, float h)
{
    return { w, h, range.minFrequency, range.maxFrequency, range.minLevel, range.maxLevel };
}

float PlotMapping::xOf (float hz) const
{
    const auto f = hz > 0.0f ? hz : std::numeric_limits<float>::min();
    // With 20..20000 Hz across 900 pixels, 200 Hz lands at x 300.
    return std::log (f / minFrequency) / std::log (maxFrequency / minFrequency) * width;
}

float PlotMapping::frequencyAt (float x) const
{
    if (width <= 0.0f)
        return minFrequency;
    return minFrequency * std::pow (maxFrequency / minFrequency, x / width);
}

float PlotMapping::yOf (float db) const
{
    return (1.0f - (db - minLevel) / (maxLevel - minLevel)) * height;
}

float PlotMapping::levelAt (float y) const
{
    if (height <= 0.0f)
        return minLevel;
    return (1.0f - y / height) * (maxLevel - minLevel) + minLevel;
}

namespace AnalyserBands
{
float edge (int band, int bandCount)
{
    return 20.0f * std::pow (1000.0f, (float) band / (float) bandCount);
}

int indexOf (float hz, int bandCount)
{
    const auto band = std::floor (AnnotationModel::frequencyToBand (hz, bandCount));
    // Clamping before the cast keeps the value in int's range; a band equal to bandCount then
    // becomes the last one.
    return juce::jlimit (0, juce::jmax (0, bandCount - 1), (int) juce::jlimit (0.0f, (float) bandCount, band));
}

float centre (int band, int bandCount)
{
    return std::sqrt (edge (band, bandCount) * edge (band + 1, bandCount));
}
} // namespace AnalyserBands
