#include "workspace/WorkspaceViewImpl.h"

namespace kestrovane
{
void WorkspaceView::Impl::newOpenGLContextCreated()
{
    if (silentRendererForTesting.load())
        return;
    postRendererStatus (renderer.create (openGLContext));
}

void WorkspaceView::Impl::renderOpenGL()
{
    if (silentRendererForTesting.load())
        return;
    std::shared_ptr<const Scene> current;
    {
        const std::scoped_lock lock (sceneMutex);
        current = scene;
    }
    if (renderer.render (current.get(), openGLContext.getRenderingScale()))
    {
        frameRendered.exchange (true);
        frameNotice.triggerAsyncUpdate();
        if (afterFrameForTesting)
            afterFrameForTesting();
    }
}

void WorkspaceView::Impl::openGLContextClosing()
{
    renderer.release();
}

void WorkspaceView::Impl::postRendererStatus (const juce::String& status)
{
    {
        const std::scoped_lock lock (sceneMutex);
        postedRendererStatus = status;
    }
    triggerAsyncUpdate();
}

void WorkspaceView::Impl::handleAsyncUpdate()
{
    // A failure is final: the context is detached, and a status that was still in flight is stale.
    if (isRendererFailure (rendererStatus))
        return;
    {
        const std::scoped_lock lock (sceneMutex);
        rendererStatus = postedRendererStatus;
    }
    // Only a failure reaches the scene (its status box): a healthy start draws what was built before it.
    const auto failed = isRendererFailure (rendererStatus);
    {
        const juce::ScopedValueSetter<bool> once (refreshing, refreshing || failed);
        refreshStatus();
    }
    if (!failed)
        return;
    buildScene();
    failRenderer();
}

void WorkspaceView::Impl::failRenderer()
{
    watchdog.stopTimer();
    // The status box and the bars are painted through the context: without a working one the user
    // would see nothing. Detached, the view paints itself in software, status box included.
    if (openGLContext.isAttached())
        openGLContext.detach();
    owner.repaint();
}

void WorkspaceView::Impl::watchdogTick()
{
    if (rendererStatus != rendererText::starting || frameRendered.load())
    {
        watchdog.stopTimer();
        return;
    }
    // Only time on screen counts: JUCE creates the context once the view is showing.
    if (owner.isShowing())
        watchdogShownMs += watchdog.getTimerInterval();
    if (watchdogShownMs < watchdogTimeoutMs)
        return;

    // A context below 3.2 may never call the renderer at all; "Starting..." must not stay for ever.
    cancelPendingUpdate();
    {
        const std::scoped_lock lock (sceneMutex);
        postedRendererStatus = rendererText::silent;
    }
    handleAsyncUpdate();
}
} // namespace kestrovane
