/*
 * Turns the state of the workspace view into the status line's hint and the short control chips.
 * Both texts come from plain functions that read a HintState and return at the first match, so the
 * order of their tests is their priority. The view's side fills that snapshot from its own fields
 * and the document's selection, and builds it anew for each request, so nothing here is cached or
 * changed.
 */
#include "workspace/Hints.h"

#include "workspace/TextFit.h"
#include "workspace/WorkspaceViewImpl.h"

#include <cmath>

namespace kestrovane
{
// An empty axisId marks a placement that lies on no axis. The coordinates follow in both cases.
juce::String ghostText (const Placement& ghost)
{
    juce::String position = "Free placement";
    if (ghost.axisId.isNotEmpty())
    {
        // Half a unit of the third decimal: -0.0003 would round to zero at three places and could
        // still carry its minus sign, so it is replaced by a plain 0.0 first.
        const auto t = std::abs (ghost.axisPosition) < 0.0005 ? 0.0 : ghost.axisPosition;
        position = "Axis position " + fixedText (t, 3);
    }
    return position + "  (" + fixedText (ghost.point.x, 2) + ", " + fixedText (ghost.point.y, 2) + ", " +
           fixedText (ghost.point.z, 2) + ")";
}

// Link modes come first, then the view tools and the painter; overrideHint, resizing and an axis
// lock can replace only the text of the four remaining tools.
juce::String toolHintFor (const HintState& state)
{
    if (state.linkMode == LinkMode::linkAxis)
        return "Link Axis: click an axis to project the inspected inflexion onto it. Esc cancels.";
    if (state.linkMode == LinkMode::linkChiralMirror)
        return "Link Chiral Mirror: click an unpaired sibling to place it at the inverse axis position. Esc cancels.";
    switch (state.tool)
    {
        case Tool::rotate:
            return "Rotate: left-drag to orbit around the selected inflexion or grid pivot.";
        case Tool::pan:
            return "Pan: left-drag to move the view without changing its pivot.";
        case Tool::zoom:
            return "Zoom: left-drag upward to zoom in, downward to zoom out.";
        case Tool::stylePainter:
            return state.brushLoaded ? "Style Paint: click an axis, edge or inflexion to paint the loaded style. Esc "
                                       "drops the brush; Esc again returns to Interact."
                                     : "Style Paint: click an axis, edge or inflexion to pick up its colour and line "
                                       "style.";
        // These tools have texts that yield to the checks below, so they are left for the second
        // switch.
        case Tool::interact:
        case Tool::inflexion:
        case Tool::axis:
        case Tool::edge:
            break;
    }

    if (state.overrideHint.isNotEmpty())
        return state.overrideHint;
    if (state.resizing)
        return "Resize: drag right/up to enlarge, left/down to shrink. Release Cmd/Ctrl to move; the inner workspace "
               "stays unchanged.";
    // The range check keeps the letter within X to Z: lockAxis 1 gives 'X' + 1 = 'Y', and -1 means
    // no lock. The lock is mentioned only while a move in the slice is under way.
    if (state.lockAxis >= 0 && state.lockAxis <= 2 && state.gesture == Gesture::moveInSlice)
        return "Locked to " + juce::String::charToString ((juce::juce_wchar) ('X' + state.lockAxis)) +
               ": press it again to release, or another axis key to switch.";

    switch (state.tool)
    {
        case Tool::edge:
            return state.edgeStarted
                       ? "Edge: click a second inflexion to complete the connection. Esc or empty space cancels."
                       : "Edge: click an inflexion to start a connection, then click a second to join them.";
        case Tool::axis:
            return "Axis: click or drag away from the origin to choose a direction on the highlighted ring; the "
                   "marked end is positive. Near-right-angle aims snap square to existing axes.";
        case Tool::inflexion:
            // With a valid ghost the hint tells where the click would insert; otherwise it states
            // what a point must satisfy.
            if (state.hoverGhost.valid)
                return "Inflexion: click the ghost to insert. " + ghostText (state.hoverGhost);
            return "Inflexion: choose an unoccupied point at least 0.45 inside the boundary on the origin-centred "
                   "slice.";
        case Tool::interact:
        // The painter and the view tools have returned in the first switch, so only interact gets
        // here and takes the general text below.
        case Tool::stylePainter:
        case Tool::pan:
        case Tool::zoom:
        case Tool::rotate:
            break;
    }
    return "Interact: drag to move; Cmd/Ctrl-drag to resize; drag an axis to turn it. Drag empty space to rotate the "
           "view; Cmd/Ctrl-drag zooms, Shift-drag pans. X/Y/Z locks a free move to X, Y or Z. Double-click a child "
           "to enter. A click on empty space sets the orbit pivot.";
}

// Unlike the hint, the chips ignore overrideHint, resizing and lockAxis. The selection counts only
// for the interact tool, as each other tool returns from the first switch.
juce::StringArray controlHintsFor (const HintState& state)
{
    if (state.linkMode != LinkMode::none)
        return { "Click: Pick", "Esc: Cancel" };
    switch (state.tool)
    {
        case Tool::inflexion:
            return { "Click: Place" };
        case Tool::axis:
            return { "Drag: Draw" };
        case Tool::edge:
            if (state.edgeStarted)
                return { "Click: Join", "Esc: Cancel" };
            return { "Click: Start" };
        case Tool::stylePainter:
            if (state.brushLoaded)
                return { "Click: Apply", "Esc: Drop brush" };
            return { "Click: Pick up" };
        case Tool::pan:
            return { "Drag: Pan", "Shift-wheel: Pan" };
        case Tool::zoom:
            return { "Drag: Zoom", "Cmd/Ctrl-wheel: Zoom" };
        case Tool::rotate:
            return { "Drag: Rotate", "Wheel: Rotate" };
        case Tool::interact:
            break;
    }
    switch (state.selected)
    {
        case HintState::Selected::axis:
            return { "Drag: Turn", "Empty drag: Rotate" };
        case HintState::Selected::child:
            return { "Drag: Move",  "Cmd/Ctrl: Resize",    "Shift: Gather",
                     "X Y Z: Lock", "Double-click: Enter", "Empty drag: Rotate" };
        case HintState::Selected::workspace:
            return { "Drag: Rotate", "Cmd/Ctrl: Zoom", "Shift: Pan" };
        case HintState::Selected::nothing:
            break;
    }
    return { "Click: Select", "Drag: Rotate", "Cmd/Ctrl: Zoom", "Shift: Pan" };
}

// Copies the fields as they are and reduces the selection to the four cases the chips distinguish.
HintState WorkspaceView::Impl::hintState() const
{
    HintState state;
    state.tool = tool;
    state.linkMode = linkMode;
    state.gesture = gesture;
    state.brushLoaded = brushLoaded;
    state.overrideHint = overrideHint;
    state.resizing = resizing;
    state.lockAxis = lockAxis;
    state.edgeStarted = edgeStartId.isNotEmpty();
    state.hoverGhost = hoverGhost;
    // The workspace's own id is tested before its children. A selected id that is no longer a
    // child, or a missing workspace node, leaves the default Selected::nothing, so a stale
    // selection gets the general chips.
    const auto& selection = document.selection;
    if (selection.kind == Selection::Kind::axis)
        state.selected = HintState::Selected::axis;
    else if (selection.kind == Selection::Kind::inflexion && selection.id == document.workspaceId)
        state.selected = HintState::Selected::workspace;
    else if (const auto* workspace = workspaceNode();
             selection.kind == Selection::Kind::inflexion && workspace != nullptr && workspace->hasChild (selection.id))
        state.selected = HintState::Selected::child;
    return state;
}

juce::String WorkspaceView::Impl::toolHint() const
{
    return toolHintFor (hintState());
}

juce::StringArray WorkspaceView::Impl::controlHints() const
{
    return controlHintsFor (hintState());
}
} // namespace kestrovane
