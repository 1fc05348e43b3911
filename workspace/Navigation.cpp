#include "workspace/WorkspaceViewImpl.h"

namespace kestrovane
{
namespace
{
// Whether `from` lies below `ancestor` (bounded by the node count, so a broken tree cannot hang it).
bool isBelow (const Document& document, const juce::String& from, const juce::String& ancestor)
{
    size_t steps = 0;
    for (const auto* node = document.findNode (from); node != nullptr && steps <= document.state.nodes.size();
         node = document.findNode (node->parent), ++steps)
        if (node->parent == ancestor)
            return true;
    return false;
}
} // namespace

bool WorkspaceView::Impl::transitionRunning() const
{
    return false;
}

void WorkspaceView::Impl::stopTransition()
{
    updateTimer();
}

// Travel without the animation: the workspace changes at once.
bool WorkspaceView::Impl::travelTo (const juce::String& target)
{
    if (target == document.workspaceId)
        return true;
    if (document.findNode (target) == nullptr ||
        !(isBelow (document, target, document.workspaceId) || isBelow (document, document.workspaceId, target)))
        return false;

    resetGesture();
    cancelLinkMode();
    clearCallouts();
    hoverArmed = false;
    mouseInside = false;
    clearHover();
    edgeStartId = {};

    navigating = true;
    const auto moved = document.setWorkspace (target);
    navigating = false;
    syncFromDocument();
    return moved;
}
} // namespace kestrovane
