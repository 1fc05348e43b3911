#pragma once

#include <juce_core/juce_core.h>

namespace kestrovane
{
// What the hint bar's texts measure in its font: each chip's text, in order, and the separator between two.
struct HintWidths
{
    // The pill the bar keeps before its first text and after its last.
    static constexpr int ends = 28;

    juce::Array<float> chips;
    float separator = 0.0f;

    // A bar of the first `count` chips: their texts and separators, rounded, plus the ends; 0 for none.
    int barWidth (int count) const;
};

// What a hint bar shows: its leading `count` chips, in a bar `width` pixels wide.
struct HintFit
{
    int count = 0;
    int width = 0;
};

// The hint bar in at most `room` pixels: every chip when they fit; else the most leading chips that fit whole;
// when not even the first does, the first alone in the whole room, shortened; nothing when the room holds no
// more than the ends.
HintFit fitHints (const HintWidths& widths, int room);
} // namespace kestrovane
