/*
 * Drives the updater from display refreshes: start attaches, each tick advances the animators, and
 * an idle tick posts a message that detaches.
 */
#include "kit/AnimationClock.h"

AnimationClock::AnimationClock (juce::Component& ownerComponent, juce::AnimatorUpdater& animatorUpdater,
                                std::function<bool()> idle)
    : owner (ownerComponent)
    , updater (animatorUpdater)
    , isIdle (std::move (idle))
{}

AnimationClock::~AnimationClock()
{
    cancelPendingUpdate();
}

void AnimationClock::start()
{
    cancelPendingUpdate();
    if (vblank == nullptr)
        vblank = std::make_unique<juce::VBlankAttachment> (&owner, [this] (double seconds) { tick (seconds); });
}

void AnimationClock::tick (double seconds)
{
    updater.update (seconds * 1000.0);
    if (isIdle())
        triggerAsyncUpdate();
}

void AnimationClock::handleAsyncUpdate()
{
    // Asked again, since an animation may have begun between the tick and this message.
    if (isIdle())
        vblank.reset();
}
