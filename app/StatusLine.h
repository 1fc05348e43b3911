#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrovane
{
/*  The workspace's last result, refusal or message, in a pill above the hint bar. The owner gives it the
    area it may use (the bottom of the view between the toolbars) and the text; the pill hugs the text at
    the area's bottom left, wraps to a second line when the text is wider than the area and ends the second
    line with "…" when even that is too short. It never takes mouse clicks, and shows only while it has a
    text. Message thread only.
*/
class StatusLine : public juce::Component
{
public:
    static constexpr int lineHeight = 30; // a one-line pill
    static constexpr int areaHeight = 46; // a two-line pill, the height the owner gives it

    StatusLine();

    void setMessage (const juce::String& text);
    const juce::String& getMessage() const noexcept { return message; }
    // The pill within the local bounds: one line when the text fits, else two over the whole width.
    juce::Rectangle<int> getPillBounds() const;
    // Whether the text is drawn whole (no "…").
    bool showsWholeMessage() const;

    void paint (juce::Graphics&) override;

private:
    juce::String message;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusLine)
};
} // namespace kestrovane
