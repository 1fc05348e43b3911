#pragma once

namespace kestrovane
{
// The eight tools of the workspace view (WorkspaceView::Tool).
enum class Tool : int
{
    interact = 0,
    inflexion = 1, // place
    axis = 2, // draw
    edge = 3, // connect
    stylePainter = 4,
    pan = 5,
    zoom = 6,
    rotate = 7
};

// The two link-pick modes (WorkspaceView::LinkMode).
enum class LinkMode : int
{
    none = 0,
    linkAxis = 1, // project the inspected inflexion onto a clicked axis
    linkChiralMirror = 2 // pair it with a clicked sibling
};

// What the running press or drag does (WorkspaceView::Impl::Gesture).
enum class Gesture : int
{
    none = 0,
    press = 1, // a press with no drag action of its own
    orbit = 2,
    pan = 3,
    zoom = 4,
    drawAxis = 5,
    connectEdge = 6,
    moveAlongAxis = 7,
    moveInSlice = 8,
    turnAxis = 9,
    linkPick = 10,
    calloutPress = 11
};
} // namespace kestrovane
