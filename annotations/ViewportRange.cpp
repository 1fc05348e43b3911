/*
 * Each setter limits both ends, widens a narrow or reversed range upward, shifts it down if that
 * passes the top, and leaves writing and notifying to store.
 */
#include "annotations/ViewportRange.h"

#include <cmath>

ViewportRange::ViewportRange() = default;

void ViewportRange::setFrequencyRange (float low, float high)
{
    if (std::isnan (low) || std::isnan (high))
        return;
    low = juce::jlimit (17.0f, 24000.0f, low);
    high = juce::jlimit (17.0f, 24000.0f, high);
    // Asking for 20000..21000 Hz raises high to 40000, so the range becomes 12000..24000.
    high = std::max (high, 2.0f * low);
    if (high > 24000.0f)
    {
        high = 24000.0f;
        low = std::max (17.0f, std::min (low, 12000.0f));
    }
    store (minFrequency, maxFrequency, low, high);
}

void ViewportRange::setLevelRange (float low, float high)
{
    if (std::isnan (low) || std::isnan (high))
        return;
    low = juce::jlimit (-148.0f, 20.0f, low);
    high = juce::jlimit (-148.0f, 20.0f, high);
    // Asking for 18..19 dB gives 14..20 in the same way.
    if (high - low < 6.0f)
        high = low + 6.0f;
    if (high > 20.0f)
    {
        high = 20.0f;
        low = std::max (-148.0f, std::min (low, 14.0f));
    }
    store (minLevel, maxLevel, low, high);
}

void ViewportRange::store (float& low, float& high, float newLow, float newHigh)
{
    if (std::abs (newLow - low) <= 1.0e-6f && std::abs (newHigh - high) <= 1.0e-6f)
        return;
    // Both ends are written before the call, so listeners never see a half-updated range.
    low = newLow;
    high = newHigh;
    listeners.call (&Listener::rangeChanged);
}
