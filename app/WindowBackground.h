#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrovane
{
/*  Gives a desktop window's native window the colour the window system fills it with where the program has
    not drawn: before its first paint, and where it is newly exposed or enlarged. JUCE's X11 windows have
    none, so until they were painted the screen showed whatever it held there, black or white. The workspace's
    OpenGL window shows the same colour until its first frame. Message thread; nothing when the component has
    no native window, or on other platforms.
*/
void setWindowBackground (juce::Component& window, juce::Colour colour);
} // namespace kestrovane
