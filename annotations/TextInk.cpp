#include "annotations/TextInk.h"

#include <cmath>

namespace
{
// A little above the minimum: drawing rounds each channel to 8 bits.
constexpr float aimedContrast = TextInk::minimumContrast * 1.05f;

float linear (juce::uint8 channel)
{
    const auto c = (float) channel / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow ((c + 0.055f) / 1.055f, 2.4f);
}

float luminance (juce::Colour c)
{
    return 0.2126f * linear (c.getRed()) + 0.7152f * linear (c.getGreen()) + 0.0722f * linear (c.getBlue());
}
} // namespace

namespace TextInk
{
float contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05f) / (std::min (la, lb) + 0.05f);
}

juce::Colour readable (juce::Colour ink, juce::Colour behind, float alpha)
{
    ink = ink.withAlpha (1.0f);
    behind = behind.withAlpha (1.0f);
    const auto extreme = contrastRatio (juce::Colours::black, behind) >= contrastRatio (juce::Colours::white, behind)
                             ? juce::Colours::black
                             : juce::Colours::white;
    // Twenty steps: the first that reads is at most a twentieth further from the record's colour than needed.
    for (int step = 0; step < 20; ++step)
    {
        const auto candidate = ink.interpolatedWith (extreme, (float) step / 20.0f);
        if (contrastRatio (behind.overlaidWith (candidate.withAlpha (alpha)), behind) >= aimedContrast)
            return candidate;
    }
    return extreme;
}
} // namespace TextInk
