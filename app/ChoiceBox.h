#pragma once

#include "updater/UpdateBox.h"

#include <functional>

namespace kestrovane
{
/*  The editor's questions and warnings are shown as the updater shows its boxes: a desktop window of its
    own, centred on the associated component, answering with the index of the chosen button or, for
    Escape, the close button or the box being hidden or cancelled, with the box's dismissal (always the
    choice that changes nothing). JUCE's own message box gives the last button on Escape on Linux, and
    one with a parent component is drawn beneath the workspace's OpenGL surface, unseen.
*/
using ChoiceBox = UpdateBox;

inline void askChoice (const ChoiceBox& box, juce::Component* associated, std::function<void (int)> answer)
{
    showUpdateBox (box, associated, std::move (answer));
}
} // namespace kestrovane
