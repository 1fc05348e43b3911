#pragma once

#include <juce_core/juce_core.h>

/*  The visible frequency and level ranges of an analyser's spectrum view, shared by reference by the
    annotation components. The setters keep 17 <= minFrequency, maxFrequency <= 24000 Hz with
    maxFrequency >= 2 x minFrequency, and -148 <= minLevel, maxLevel <= 20 dB with a span of at least
    6 dB; they tell the listeners only of a change. Message thread only.
*/
class ViewportRange
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void rangeChanged() = 0;
    };

    // The whole view a range selector resets to: 19.9 Hz..20.1 kHz and -102..10 dB.
    ViewportRange();

    float minFrequency = 19.9f, maxFrequency = 20100.0f; // Hz
    float minLevel = -102.0f, maxLevel = 10.0f; // dB
    juce::ListenerList<Listener> listeners;

    // Clamp the asked range into the invariants, store it and notify when either end moved by more
    // than 1e-6. A NaN end is refused: nothing changes.
    void setFrequencyRange (float low, float high);
    void setLevelRange (float low, float high);

private:
    void store (float& low, float& high, float newLow, float newHigh);

    JUCE_DECLARE_NON_COPYABLE (ViewportRange)
};
