#pragma once

#include "annotations/ViewportRange.h"
#include "kit/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace annotation_demo
{
// A made-up analyser: the level (dB) of a mix at a frequency, with its dynamic range around it.
float standInLevel (float hz);
float standInRangeLow (float hz);
float standInRangeHigh (float hz);
// 0..1: how strongly a drawing's cap follows the live level at the frequency.
float standInWeight (float hz);

// Paints the stand-in analyser (grid, band bars and the FFT curve) under the annotation components.
class StandInAnalyser : public juce::Component, private ViewportRange::Listener, private Theme::Listener
{
public:
    explicit StandInAnalyser (ViewportRange& range);
    ~StandInAnalyser() override;

    static constexpr int bands = 31;

    void paint (juce::Graphics& g) override;

private:
    void rangeChanged() override { repaint(); }
    void themeChanged() override { repaint(); }

    ViewportRange& range;
};
} // namespace annotation_demo
