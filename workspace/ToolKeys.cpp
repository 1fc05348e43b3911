#include "workspace/WorkspaceViewImpl.h"

namespace kestrovane
{
namespace
{
// Letter keys arrive in either case.
int upperCaseKey (int keyCode)
{
    return keyCode >= 'a' && keyCode <= 'z' ? keyCode - 'a' + 'A' : keyCode;
}
} // namespace

bool WorkspaceView::Impl::handleKey (const juce::KeyPress& key)
{
    settleAnimations();
    refreshOverlays();
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        escape();
        return true;
    }
    const auto mods = key.getModifiers();
    if (mods.isAltDown() || mods.isShiftDown())
        return false;
    const auto code = upperCaseKey (key.getKeyCode());
    if (code == 'F')
    {
        stopTransition();
        settleAnimations();
        resetGesture();
        resetPivot();
        camera.panX = camera.panY = 0.0;
        syncFromDocument();
        return true;
    }
    if (mods.isCommandDown())
        return false;
    const auto axis = code == 'X' ? 0 : code == 'Y' ? 1 : code == 'Z' ? 2 : -1;
    return axis >= 0 && lockFreeMove (axis, code);
}

void WorkspaceView::Impl::escape()
{
    // One step back per press: the link mode, the pending edge end, the brush, then the tool itself.
    if (linkMode != LinkMode::none)
    {
        stopTransition();
        settleAnimations();
        cancelLinkMode();
    }
    else if (tool == Tool::edge && edgeStartId.isNotEmpty())
        edgeStartId = {};
    else if (tool == Tool::stylePainter && brushLoaded)
        dropBrush();
    else
    {
        stopTransition();
        hideDepthPicker();
        settleAnimations();
        resetGesture();
        tool = Tool::interact;
        edgeStartId = {};
        dropBrush();
        updateCursor();
    }
    syncFromDocument();
    setStatus (toolHint());
}

bool WorkspaceView::Impl::lockFreeMove (int axis, int keyCode)
{
    if (gesture != Gesture::moveInSlice || suppressDrag || resizing)
        return false;
    // Held keys repeat without a release in between.
    if (keyCode == lastLockKey)
        return true;
    lastLockKey = keyCode;
    lockAxis = lockAxis == axis ? -1 : axis;
    {
        const juce::ScopedValueSetter<bool> editing (ownEdit, true);
        if (lockAxis >= 0)
            if (const auto* node = document.findNode (dragNodeId))
            {
                // Onto the locked line at once; a lock read on its own slice goes where the mouse already is.
                auto target = projectOntoLine (node->position, dragStartPosition, frameAxis (lockAxis));
                if (lockReadsItsOwnSlice())
                    freeMoveTarget (lastDragPosition, target);
                if (vectorLength (target - node->position) >= 1e-10 && document.moveInflexion (dragNodeId, target))
                {
                    movedDuringDrag = true;
                    document.relaxEdges (false);
                }
            }
        syncFromDocument();
    }
    refreshOverlays();
    setStatus (toolHint());
    buildScene();
    return true;
}
} // namespace kestrovane
