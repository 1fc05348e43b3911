#pragma once

#include "app/HintFit.h"
#include "kit/LedToolButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrovane
{
// The pill the floating bars share: the floating fill at its floating alpha, corners of half the height.
void paintPill (juce::Graphics& g, juce::Rectangle<int> bounds);

// The inner area of a pill: 8 pixels off the sides and 6 off the top and bottom, never negative.
juce::Rectangle<int> pillInnerArea (juce::Rectangle<int> bounds);

/*  A pill of icon buttons floating over the workspace: Menu, Undo and Redo, or (the view bar) Focus and
    Reset view. It only holds and draws its buttons; the owner places it and wires the buttons. The buttons
    of the other variant exist but are never added.
*/
class FloatingBar : public juce::Component
{
public:
    explicit FloatingBar (bool viewBar);

    LedToolButton menuButton { "Menu" };
    LedToolButton undoButton { "Undo" };
    LedToolButton redoButton { "Redo" };
    LedToolButton focusButton { "Focus" };
    LedToolButton resetViewButton { "Reset view" };

    bool isViewBar() const noexcept { return viewBar; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::Array<LedToolButton*> shownButtons();

    const bool viewBar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FloatingBar)
};

// The pill at the bottom of the view: "DONE" returns to the Interact tool, or a trash button deletes the
// selection. The owner shows one of the two at a time; the trash button starts hidden.
class DoneBar : public juce::Component
{
public:
    DoneBar();

    LedToolButton doneButton { "Done" };
    LedToolButton trashButton { "Delete selection" };

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DoneBar)
};

// The pill with the current tool's control hints in one line. It never takes mouse clicks; from the first
// setHints on it is visible exactly when it has hints. It shows the leading hints that fit its width (fitHints):
// all of them at its ideal width.
class HintBar : public juce::Component
{
public:
    static constexpr const char* separator = "  |  ";

    HintBar();

    void setHints (const juce::StringArray& newHints);
    const juce::StringArray& getHints() const noexcept { return hints; }
    // 0 without hints; else the laid-out width of the hints and separators in the 12 px font, rounded, + 28.
    int getIdealWidth() const;
    // The hints' and the separator's laid-out widths in the 12 px font.
    HintWidths measure() const;
    // The leading hints the bar shows at its width.
    juce::StringArray getShownHints() const;

    void paint (juce::Graphics&) override;

private:
    juce::StringArray hints;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HintBar)
};
} // namespace kestrovane
