#include "workspace/WorkspaceViewImpl.h"

namespace kestrovane
{
juce::String WorkspaceView::Impl::toolHint() const
{
    if (linkMode == LinkMode::linkAxis)
        return "Link Axis: click an axis to project the inspected inflexion onto it. Esc cancels.";
    if (linkMode == LinkMode::linkChiralMirror)
        return "Link Chiral Mirror: click an unpaired sibling to place it at the inverse axis position. Esc cancels.";
    switch (tool)
    {
        case Tool::rotate:
            return "Rotate: left-drag to orbit around the selected inflexion or grid pivot.";
        case Tool::pan:
            return "Pan: left-drag to move the view without changing its pivot.";
        case Tool::zoom:
            return "Zoom: left-drag upward to zoom in, downward to zoom out.";
        case Tool::stylePainter:
            return "Style Paint: click an axis, edge or inflexion to pick up its colour and line style.";
        case Tool::edge:
            return "Edge: click an inflexion to start a connection, then click a second to join them.";
        case Tool::axis:
            return "Axis: click or drag away from the origin to choose a direction on the highlighted ring; the "
                   "marked end is positive. Near-right-angle aims snap square to existing axes.";
        case Tool::inflexion:
            return "Inflexion: choose an unoccupied point at least 0.45 inside the boundary on the origin-centred "
                   "slice.";
        case Tool::interact:
            break;
    }
    return "Interact: drag to move; Cmd/Ctrl-drag to resize; drag an axis to turn it. Drag empty space to rotate the "
           "view; Cmd/Ctrl-drag zooms, Shift-drag pans. X/Y/Z locks a free move to X, Y or Z. Double-click a child "
           "to enter. A click on empty space sets the orbit pivot.";
}

juce::StringArray WorkspaceView::Impl::controlHints() const
{
    return {};
}
} // namespace kestrovane
