#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class LedToolButton;

namespace kestrovane
{
// The editor's own line icons for its tools and file commands, stroked in a 24 x 24 unit box. Everything
// else uses the kit's outline icons.
enum class Icon : int
{
    inflexion = 0,
    axis = 1,
    edge = 2,
    interact = 3,
    pan = 4,
    zoom = 5,
    rotate = 6,
    enterInflexion = 7,
    leaveInflexion = 8,
    focus = 9,
    resetView = 10,
    newDocument = 11,
    open = 12,
    save = 13,
    importInflexion = 14,
    exportInflexion = 15,
    stylePainter = 16,
    trash = 17
};

// The icon stroked 1.5 wide in the colour, unfilled, in its own path coordinates (the caller scales it into
// its box). A value outside the set gives a drawable with an empty path.
std::unique_ptr<juce::Drawable> makeIcon (Icon icon, juce::Colour colour);

// Gives the button a factory that draws the icon in the button's current state colour.
void setIcon (LedToolButton& button, Icon icon);
} // namespace kestrovane
