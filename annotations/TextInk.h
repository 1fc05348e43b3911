#pragma once

#include <juce_graphics/juce_graphics.h>

/*  Text in a record's colour that stays legible whatever the colour: the colour cycle holds a yellow, a
    white and a black, each faint on one of the appearances. Colours are taken as opaque sRGB.
*/
namespace TextInk
{
// The contrast ratio of two colours' relative luminances, 1 (the same) to 21 (black on white).
float contrastRatio (juce::Colour a, juce::Colour b);

// The record's colour, or when drawn at that alpha over what lies behind it it has less than 3:1
// contrast, the same colour moved toward black or white (whichever stands out) just far enough.
juce::Colour readable (juce::Colour ink, juce::Colour behind, float alpha = 1.0f);

constexpr float minimumContrast = 3.0f;
} // namespace TextInk
