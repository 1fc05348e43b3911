#pragma once

#include "kit/OverlayFocus.h"
#include "kit/Tabs.h"
#include "kit/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// The kit's in-window dialog: a dimming scrim over the area it is given and a centred rounded box with a
// title, a page area and a row of text buttons. It starts hidden and never hides itself: the owner shows
// it, and hides it from onDismiss and from its buttons' callbacks.
class Modal : public juce::Component, private Theme::Listener, private juce::ComponentListener
{
public:
    std::function<void (int)> onPageChanged;
    // Called after the dialog restyled itself on a theme change.
    std::function<void()> onThemeChanged;
    // Called when Escape is pressed; Escape is consumed even without it.
    std::function<void()> onDismiss;

    Modal();
    ~Modal() override;

    void setTitle (const juce::String& text);
    juce::String getTitle() const;

    // Pages belong to the caller and must outlive the dialog, or be skipped once gone (see Tabs).
    int addPage (const juce::String& name, juce::Component* page);
    void setCurrentPage (int index);
    // The button belongs to the dialog; trailing buttons sit in the right-aligned group. The caller sets
    // its onClick.
    juce::TextButton* addButton (const juce::String& text, bool trailing);
    // The largest box; values below 1 give 0. The box also keeps 20 px from each side of the dialog.
    void setContentSize (int width, int height);

    juce::Rectangle<int> getBoxBounds() const noexcept { return boxBounds; }
    Tabs& getTabs() noexcept { return tabs; }
    juce::Label& getTitleLabel() noexcept { return title; }

    // A row button's width: at least 72, else its label in the font its look-and-feel draws it with, plus 28.
    static int buttonWidth (juce::TextButton& button, int height);

    // While shown, the dialog owns the keyboard, the wheel and pinches: whatever it does not use itself
    // (Escape, Tab between its own controls) stops here, never reaching the window behind it.
    bool keyPressed (const juce::KeyPress& key) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    void mouseMagnify (const juce::MouseEvent&, float) override {}
    void resized() override;
    void paint (juce::Graphics& g) override;
    void lookAndFeelChanged() override;

private:
    void themeChanged() override;
    // A button the owner hides or shows again gives up or takes back its room in the row.
    void componentVisibilityChanged (juce::Component&) override;
    void applyTheme();
    void layoutButtons (juce::Rectangle<int> row);

    juce::Label title;
    Tabs tabs;
    std::vector<std::unique_ptr<juce::TextButton>> buttons;
    std::vector<bool> trailing;
    int contentWidth = 560;
    int contentHeight = 440;
    juce::Rectangle<int> boxBounds;

    OverlayFocus focusKeeper { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Modal)
};
