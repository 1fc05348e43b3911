#pragma once

#include <juce_animation/juce_animation.h>

#include <functional>
#include <memory>

/*  Ticks an AnimatorUpdater from the display's refresh only while something animates. A component that
    kept its display attachment for life would keep the window's refresh timer waking the program even
    when nothing moves; this attaches at start() and lets go once the owner says it is idle after a tick.
    The updater and the owner component belong to the caller and must outlive the clock. Message thread.
*/
class AnimationClock : private juce::AsyncUpdater
{
public:
    AnimationClock (juce::Component& owner, juce::AnimatorUpdater& updater, std::function<bool()> isIdle);
    ~AnimationClock() override;

    // After an animator was added and started: ticks from the next refresh on, until idle.
    void start();
    bool isTicking() const noexcept { return vblank != nullptr; }

private:
    void tick (double seconds);
    // Lets go outside the attachment's own callback, which must not destroy it.
    void handleAsyncUpdate() override;

    juce::Component& owner;
    juce::AnimatorUpdater& updater;
    std::function<bool()> isIdle;
    std::unique_ptr<juce::VBlankAttachment> vblank;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnimationClock)
};
