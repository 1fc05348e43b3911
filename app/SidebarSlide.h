#pragma once

#include "kit/AnimationClock.h"

#include <juce_animation/juce_animation.h>

#include <functional>
#include <optional>

/*  The sidebar's slide between closed (progress 0) and open (1): 240 ms on an ease-out curve, ticked on
    the display's refresh while the owner component is on screen. A new slide starts from wherever the
    running one has got to. Message thread only.
*/
class SidebarSlide
{
public:
    explicit SidebarSlide (juce::Component& owner);

    // onUpdate runs on every frame, onDone once at the end (at once when progress is already there).
    void slideTo (bool open, std::function<void()> onUpdate, std::function<void()> onDone);
    bool isSliding() const noexcept { return animator.has_value(); }
    // Attached to the display's refresh only while sliding.
    bool isTicking() const noexcept { return clock.isTicking(); }

    // Ticked by the display; tests tick it with their own clock.
    juce::AnimatorUpdater updater;
    std::optional<juce::Animator> animator;
    std::function<void()> onUpdate;
    std::function<void()> onDone;
    float progress = 1.0f;
    int durationMs = 240;

private:
    AnimationClock clock;
};
