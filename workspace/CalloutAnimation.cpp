#include "workspace/WorkspaceViewImpl.h"

namespace kestrovane
{
void WorkspaceView::Impl::settleAnimations()
{
    advanceAnimations (juce::Time::getMillisecondCounterHiRes());
    hoverArmed = false;
    updateTimer();
}

void WorkspaceView::Impl::clearCallouts() {}

void WorkspaceView::Impl::advanceAnimations (double) {}

void WorkspaceView::Impl::retractEnterHints() {}

void WorkspaceView::Impl::updateCallouts (double) {}

void WorkspaceView::Impl::showEnterHint() {}

void WorkspaceView::Impl::buildOverlays() {}

bool WorkspaceView::Impl::calloutsAnimating() const
{
    return false;
}
} // namespace kestrovane
