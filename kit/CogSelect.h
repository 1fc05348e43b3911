#pragma once

#include "kit/CogWheel.h"
#include "kit/LedToolButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// Turns a LedToolButton into a selector: while the button is pressed, dragged, scrolled over or toggled open
// by a click, a CogWheel pops up centred on it, and turning the wheel picks one of the items; the caption
// names the current one. The select takes over the button's onClick. Neither the button nor the wheel's
// parent belongs to the select; once either is gone the select leaves it alone.
class CogSelect : private juce::MouseListener, private juce::Timer
{
public:
    struct Item
    {
        int id = 0;
        juce::String text;
    };

    // Called with the selected item's id whenever the selection changes.
    std::function<void (int)> onChange;
    // Called before each mouse-wheel step over the button and whenever the wheel reports an interaction
    // while it is being dragged.
    std::function<void()> onActivity;

    // max(1, count) items with ids 0, 1, 2 ... and no texts.
    CogSelect (LedToolButton& button, int count);
    ~CogSelect() override;

    // Adds the wheel to the parent, hidden; order 1 puts it in front of the parent's other children.
    void attachPopup (juce::Component* parent, int order);
    // Centres the wheel on the button; closes when the button is not showing. Call after layout changes.
    void positionPopup();

    void setIcon (CogWheel::IconFactory factory);
    // The caption while no item has a text.
    void setPlaceholder (const juce::String& text);
    void setItemTexts (const juce::StringArray& texts);
    // Keeps the selected id when it is still present; an empty list gives one item with id 0.
    void setItems (std::vector<Item> newItems);
    const std::vector<Item>& getItems() const noexcept { return items; }

    void setSide (int side);
    void setCaptionPosition (int position);
    void setWrapMode (int mode);

    // Clamped to the items.
    void setSelectedIndex (int index);
    int getSelectedIndex() const noexcept { return selectedIndex; }
    // Unknown ids are ignored.
    void setSelectedId (int id);
    int getSelectedId() const;

    // Closes the wheel, unless it is still being dragged.
    void close();
    // Open by a click, pressed, within the idle time after a wheel step, or with its wheel dragged.
    bool isActive() const;
    bool isOpenByClick() const noexcept { return openByClick; }

    CogWheel& getWheel() noexcept { return wheel; }

private:
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void timerCallback() override;
    void updateActivity();
    void updateCaption();

    juce::Component::SafePointer<LedToolButton> button;
    juce::Component::SafePointer<juce::Component> popupParent;
    CogWheel wheel;
    std::vector<Item> items;
    int selectedIndex = 0;
    juce::String placeholder;
    bool openByClick = false;
    bool pressed = false;
    bool dragStarted = false;
    float startY = 0.0f;
    float startRotation = 0.0f;

    // Closes the select once its button stops showing, whichever of its parents was hidden: a wheel left
    // open in a closed menu would show again when the menu reopens.
    class ShowingWatcher final : public juce::ComponentMovementWatcher
    {
    public:
        ShowingWatcher (juce::Component& watched, CogSelect& owner);
        void componentMovedOrResized (bool, bool) override {}
        void componentPeerChanged() override {}
        void componentVisibilityChanged() override;

    private:
        CogSelect& select;
    };
    ShowingWatcher showingWatcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CogSelect)
};
