#pragma once

#include "kit/LedToolButton.h"
#include "kit/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class Notch;

// A pop-up that mirrors a notch's visible buttons at 48 px in a pill beside the notch, over a dimmed cover of
// the toolbar's parent. Clicking a mirror clicks the button it mirrors and closes the pop-up; so do Escape
// and a press outside the pill (without the click). Owned by its notch, which creates and deletes it.
class NotchDisclosure : public juce::Component, private Theme::Listener
{
public:
    explicit NotchDisclosure (Notch& notch);
    ~NotchDisclosure() override;

    // Adds itself, hidden, to the parent of the notch's toolbar (or to the notch's top-level component when
    // the toolbar has no parent), covers it, comes to the front and takes the keyboard focus. Nothing
    // happens when there is no such component.
    void show();

    int getNumMirrors() const noexcept { return (int) mirrors.size(); }
    LedToolButton* getMirror (int index) const;
    // In the parent's coordinates, as is the whole disclosure.
    juce::Rectangle<int> getPopupBounds() const noexcept { return popup; }
    // The pill for n mirrors beside a notch with this edge and these bounds, kept 4 px inside the area.
    static juce::Rectangle<int> popupFor (int edge, juce::Rectangle<int> notch, int mirrorCount,
                                          juce::Rectangle<int> area);

    void resized() override;
    void parentSizeChanged() override;
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    void themeChanged() override;
    void close();

    juce::Component::SafePointer<Notch> notch;
    std::vector<std::unique_ptr<LedToolButton>> mirrors;
    juce::Rectangle<int> popup;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotchDisclosure)
};
