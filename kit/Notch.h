#pragma once

#include "kit/LedToolButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class NotchDisclosure;

// A row of 24-px LedToolButtons in a recess of its NotchToolbar's body. The notch owns its buttons and its
// disclosure; it paints nothing itself (the toolbar paints the recess) and takes no clicks, its buttons do.
class Notch : public juce::Component, private juce::AsyncUpdater
{
public:
    // Placement 0 puts the content on the toolbar's inner side, away from the parent's edge; any other
    // value on the outer side. A solid notch is covered by the toolbar's opaque body fill.
    Notch (int placement, bool solid);
    ~Notch() override;

    // A new button without LED colour whose presses are never consumed by a hook, added visible.
    LedToolButton& addButton (const juce::String& name);
    int getNumButtons() const noexcept { return (int) buttons.size(); }
    LedToolButton* getButton (int index) const;
    bool containsButton (const juce::Component* c) const;

    // Recomputes the edge from the toolbar's orientation and side, then lays the buttons out.
    void setOrientation (bool vertical, bool attachedAtStart);
    // The side of the bounds the content hugs: 0 left, 1 top, 2 right, 3 bottom.
    static int edgeFor (int placement, bool vertical, bool attachedAtStart);

    int getPlacement() const noexcept { return placement; }
    bool isSolid() const noexcept { return solid; }
    int getEdge() const noexcept { return edge; }

    // 2 x padding + the visible buttons at a 28-px pitch: 28 n + 8, or 12 with none visible.
    int preferredLength() const;
    // The local bounds cut to at most notchDepth on the side named by the edge.
    juce::Rectangle<float> contentBounds() const;
    // 24 when the platform reports a touch input source, else 0.
    static int touchInset();

    // Creates the pop-up mirror of the buttons when there is none and shows it over the toolbar's parent.
    void showDisclosure();
    // Hides the disclosure at once and deletes it on the next message: it may be closing from inside one
    // of its own callbacks.
    void closeDisclosure();
    NotchDisclosure* getDisclosure() const noexcept { return disclosure.get(); }

    void resized() override;
    void visibilityChanged() override;

private:
    void handleAsyncUpdate() override;

    int placement;
    bool solid;
    int edge = 2;
    std::vector<std::unique_ptr<LedToolButton>> buttons;
    std::unique_ptr<NotchDisclosure> disclosure;
    std::vector<std::unique_ptr<NotchDisclosure>> closing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Notch)
};
