#pragma once

#include "annotations/ViewportRange.h"
#include "kit/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/*  A slim strip beside a spectrum view that shows and changes one range of a ViewportRange: the level
    range when vertical (minimum at the bottom), else the frequency range (minimum at the left). The
    visible range is a capsule-shaped thumb; dragging a handle end moves that end, dragging inside the
    thumb moves the whole range, a double click resets it. The range is referenced, not owned, and must
    outlive the selector. Message thread only.
*/
class RangeSelector : public juce::Component, public ViewportRange::Listener, public Theme::Listener
{
public:
    struct Tick
    {
        float value = 0.0f; // in the range's unit
        juce::String label;
        float alpha = 1.0f; // text opacity while the tick lies inside the thumb
    };

    // The strip spans minimum..maximum in the range's unit, mapped on a log or linear scale.
    RangeSelector (bool vertical, ViewportRange& range, float minimum, float maximum, bool logarithmic);
    ~RangeSelector() override;

    void setTicks (const std::vector<Tick>& ticks);
    const std::vector<Tick>& getTicks() const noexcept { return ticks; }

    float rangeStart() const;
    float rangeEnd() const;
    // Through the range's setter, which clamps and notifies.
    void setRange (float start, float end);

    // Pixels along the strip (y when vertical, else x).
    float valueToPixel (float value) const;
    float pixelToValue (float pixel) const;
    float valueToFraction (float value) const;
    // 0 none, 1 start handle, 2 end handle, 3 inside the thumb.
    int hitZone (float position) const;
    juce::Rectangle<float> getThumbBounds() const;
    void updateCursor (float position);

    int getDragMode() const noexcept { return dragMode; }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void rangeChanged() override;
    void themeChanged() override;

private:
    float length() const;
    float thickness() const;
    float along (const juce::MouseEvent& e) const;
    float valueAt (float pixel, bool clamped) const;
    void paintTicks (juce::Graphics& g);

    bool vertical;
    ViewportRange& range;
    float minimum, maximum;
    bool logarithmic;
    int dragMode = 0;
    float dragStartValue = 0.0f, dragEndValue = 0.0f;
    float dragStartPosition = 0.0f;
    std::vector<Tick> ticks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RangeSelector)
};
