#pragma once

#include "annotations/ViewportRange.h"

/*  The pixel mapping of a spectrum view that every annotation component draws on: x is the logarithm of
    the frequency over the range's minFrequency..maxFrequency across the width, y the level over
    minLevel..maxLevel from the bottom (maxLevel at y 0). A copy of the range taken when it is made.
*/
struct PlotMapping
{
    float width = 0.0f, height = 0.0f;
    float minFrequency = 20.0f, maxFrequency = 20000.0f;
    float minLevel = -100.0f, maxLevel = 0.0f;

    static PlotMapping of (const ViewportRange& range, float width, float height);

    // A frequency of 0 Hz or less (which a file can hold) is placed as the smallest positive one: far
    // off the left edge rather than at a NaN.
    float xOf (float hz) const;
    float frequencyAt (float x) const; // minFrequency for an empty width
    float yOf (float db) const;
    float levelAt (float y) const; // minLevel for an empty height
};

// The analyser's logarithmic bands over 20 Hz..20 kHz, as measurements snap to them.
namespace AnalyserBands
{
float edge (int band, int bandCount); // 20 x 1000^(band / bandCount)
int indexOf (float hz, int bandCount); // the band holding hz, clamped to 0..bandCount - 1
float centre (int band, int bandCount); // the geometric centre of the band's two edges
} // namespace AnalyserBands
