/*
 * Runs one slide at a time: slideTo replaces the callbacks, drops a running animator, then builds
 * a new one that moves progress to the target. On completion the animator is cleared and onDone
 * runs. The presence of the animator is the shared state: isSliding reports it, and the test given
 * to the clock is true while there is none.
 */
#include "app/SidebarSlide.h"

SidebarSlide::SidebarSlide (juce::Component& owner)
    : clock (owner, updater, [this] { return !animator.has_value(); })
{}

void SidebarSlide::slideTo (bool open, std::function<void()> newOnUpdate, std::function<void()> newOnDone)
{
    onUpdate = std::move (newOnUpdate);
    onDone = std::move (newOnDone);
    const auto target = open ? 1.0f : 0.0f;

    if (juce::approximatelyEqual (progress, target))
    {
        progress = target;
        if (onDone)
            onDone();
        return;
    }

    if (animator.has_value())
    {
        // The interrupted slide's callbacks were already replaced above, so its own onDone is not
        // called.
        updater.removeAnimator (*animator);
        animator.reset();
    }

    animator = juce::ValueAnimatorBuilder {}
                   .withOnStartReturningValueChangedCallback ([this, target] {
                       // Read when the animation starts, not when it is built. From 0.4 to 1, v =
                       // 0.5 gives 0.4 + 0.6 * 0.5 = 0.7.
                       const auto from = progress;
                       return [this, from, target] (float v) {
                           progress = from + (target - from) * v;
                           if (onUpdate)
                               onUpdate();
                       };
                   })
                   .withDurationMs (durationMs)
                   .withEasing (juce::Easings::createCubicBezier (0.16f, 1.0f, 0.3f, 1.0f))
                   .build();

    updater.addAnimator (*animator, [this, target] {
        progress = target;
        // The updater holds its own reference while it calls us, and forgets the entry once it is gone.
        animator.reset();
        // The animator is already cleared, so isSliding() is false inside onDone.
        if (onDone)
            onDone();
    });
    animator->start();
    clock.start();
}
