#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kestrovane
{
// A message box of the update flow: what it says, its buttons in order and the answer that closing it
// any other way gives (Escape, its close button, the box being hidden or cancelled).
struct UpdateBox
{
    juce::MessageBoxIconType icon = juce::MessageBoxIconType::InfoIcon;
    juce::String title;
    juce::String message;
    juce::StringArray buttons { "OK" };
    int dismissal = 0; // a button index: always the choice that changes nothing
};

// Shows a box and calls answer once, with the 0-based index of the chosen button or the box's dismissal;
// answer may be empty. Message thread.
using AskUpdateBox = std::function<void (const UpdateBox& box, std::function<void (int)> answer)>;

/*  Shows the box as a desktop window of its own, centred on associated (which may be null), and answers
    as AskUpdateBox says.

    Not JUCE's message box: on Linux that gives the last button to Escape and to closing (for the update
    offer, Skip), and one parented to a component under an OpenGL surface is drawn beneath it, unseen.
*/
void showUpdateBox (const UpdateBox& box, juce::Component* associated, std::function<void (int)> answer);
} // namespace kestrovane
