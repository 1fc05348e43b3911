/*
 * Pairs each icon's name with the function that builds it and the size of its view box, so that
 * tests can run over the whole set in a loop or look an icon up by name. A caller passes a colour
 * to an entry's factory and gets a new drawable that it owns. The table is constant and holds no
 * drawables, so one test's colours never carry over into another.
 */
#pragma once

#include "kit/Icons.h"

#include <array>

namespace kestrovane::testing
{
struct IconEntry
{
    const char* name;
    std::unique_ptr<juce::Drawable> (*factory) (juce::Colour);
    // Side of the square view box in the icon's own units. Probes scale by it: drawn at 240
    // pixels, x 600 of 1200 and x 12 of 24 both land on pixel 120.
    float viewBoxSize;
};

// Every factory of the icon set, in the order of the set.
inline const std::array<IconEntry, 45>& iconSet()
{
    // The count must match the list: a surplus entry fails to compile, but a missing one leaves a
    // null name and factory at the end.
    static const std::array<IconEntry, 45> set { {
        { "plus", Icons::plus, 24 },
        { "pencil", Icons::pencil, 24 },
        { "cursor", Icons::cursor, 24 },
        { "sidebar", Icons::sidebar, 24 },
        { "menu", Icons::menu, 24 },
        { "camera", Icons::camera, 24 },
        { "lifebuoy", Icons::lifebuoy, 24 },
        { "inbox", Icons::inbox, 24 },
        { "eye", Icons::eye, 24 },
        { "eyeSlash", Icons::eyeSlash, 24 },
        { "bookmark", Icons::bookmark, 24 },
        { "bookmarkSlash", Icons::bookmarkSlash, 24 },
        { "tag", Icons::tag, 24 },
        { "sparkles", Icons::sparkles, 24 },
        { "download", Icons::download, 24 },
        { "speaker", Icons::speaker, 24 },
        { "speechBubble", Icons::speechBubble, 24 },
        { "barChart", Icons::barChart, 24 },
        { "refresh", Icons::refresh, 24 },
        { "layers", Icons::layers, 1200 },
        { "frameCorners", Icons::frameCorners, 1200 },
        { "textFrame", Icons::textFrame, 1200 },
        { "compass", Icons::compass, 1200 },
        { "dish", Icons::dish, 1200 },
        { "pause", Icons::pause, 1200 },
        { "broadcast", Icons::broadcast, 1200 },
        { "deleteCircle", Icons::deleteCircle, 1200 },
        { "infinity", Icons::infinity, 1200 },
        { "update", Icons::update, 1200 },
        { "cog", Icons::cog, 24 },
        { "dot", Icons::dot, 24 },
        { "brush", Icons::brush, 1200 },
        { "themeToggle", Icons::themeToggle, 24 },
        { "menuCompact", Icons::menuCompact, 24 },
        { "lineFlat", Icons::lineFlat, 24 },
        { "lineRising", Icons::lineRising, 24 },
        { "lineSteep", Icons::lineSteep, 24 },
        { "lineKnee", Icons::lineKnee, 24 },
        { "undo", Icons::undo, 1200 },
        { "redo", Icons::redo, 1200 },
        { "chartLineArea", Icons::chartLineArea, 24 },
        { "chartLineShade", Icons::chartLineShade, 24 },
        { "chartLine", Icons::chartLine, 24 },
        { "chartLineRange", Icons::chartLineRange, 24 },
        { "chartArea", Icons::chartArea, 24 },
    } };
    return set;
}
} // namespace kestrovane::testing
