#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  Keeps the keyboard with a shown overlay. When its window takes the focus back (the window was
    activated again, or the pointer arrived), JUCE gives it to the window or to what had it before,
    and keys would reach the commands behind the overlay. While the overlay is showing, this takes
    the focus back for it whenever anything else in the same window gets it; other windows (message
    boxes, file choosers) keep theirs. The overlay belongs to the caller and outlives this. Message thread.
*/
class OverlayFocus : private juce::FocusChangeListener, private juce::AsyncUpdater
{
public:
    explicit OverlayFocus (juce::Component& overlay);
    ~OverlayFocus() override;

private:
    void globalFocusChanged (juce::Component* focused) override;
    // Takes the focus outside the focus change that is being told of.
    void handleAsyncUpdate() override;
    bool strayed (juce::Component* focused) const;

    juce::Component& overlay;

    JUCE_DECLARE_NON_COPYABLE (OverlayFocus)
};
