#pragma once

#include "document/Selection.h"
#include "workspace/Picking.h"
#include "workspace/WorkspaceModes.h"

#include <juce_core/juce_core.h>

namespace kestrovane
{
// What the status line's tool hint and the control chips depend on. Plain values, so that every row of
// the two tables can be checked without a view.
struct HintState
{
    Tool tool = Tool::interact;
    LinkMode linkMode = LinkMode::none;
    Gesture gesture = Gesture::none;
    bool brushLoaded = false;
    juce::String overrideHint;
    bool resizing = false;
    int lockAxis = -1; // -1 none, 0 .. 2 = X, Y, Z
    bool edgeStarted = false; // the Edge tool holds a first end
    Placement hoverGhost;
    enum class Selected
    {
        nothing, // nothing, an edge, or something no longer in the workspace
        axis,
        child, // a child inflexion of the workspace
        workspace // the workspace node itself
    };
    Selected selected = Selected::nothing;
};

// The hint for the state: the first matching row of the tool-hint table.
juce::String toolHintFor (const HintState& state);
// The control chips, in order.
juce::StringArray controlHintsFor (const HintState& state);
// The ghost's part of the Inflexion hint: "Free placement  (x, y, z)" or "Axis position t  (x, y, z)".
juce::String ghostText (const Placement& ghost);
} // namespace kestrovane
