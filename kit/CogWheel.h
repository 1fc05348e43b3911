#pragma once

#include "kit/AnimationClock.h"
#include "kit/Theme.h"

#include <juce_animation/juce_animation.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

// A small rotary selector that pops up over a toolbar button: a 46-px wheel, drawn by turning an icon,
// with positions 30 degrees apart and an optional caption beside, above or below it. It turns by dragging
// around its centre or by the mouse wheel, fades in and out, and eases to the selected position.
// Only its ring (between the hole and the rim) takes the mouse. Animations are ticked in step with the
// display while the wheel is on screen.
class CogWheel : public juce::Component, private Theme::Listener
{
public:
    using IconFactory = std::function<std::unique_ptr<juce::Drawable> (juce::Colour)>;

    // Degrees between neighbouring positions.
    static constexpr float positionAngle = 30.0f;

    // Called with the new index when the user changes it (and by setSelectedIndex when asked to notify).
    std::function<void (int)> onChange;
    // Called when a drag begins or ends and when the mouse enters or leaves.
    std::function<void()> onInteraction;

    CogWheel();
    ~CogWheel() override;

    void setIcon (IconFactory factory);
    // Side 1 mirrors the turning direction and puts the default caption on the left.
    void setSide (int newSide);
    int getSide() const noexcept { return side; }
    // 0 left, 1 right, 2 above, 3 below; until set, 1 for side 0 and 0 for side 1.
    void setCaptionPosition (int position);
    int getCaptionPosition() const noexcept;
    // 1 wraps indices around; anything else clamps them.
    void setWrapMode (int mode);
    int getWrapMode() const noexcept { return wrapMode; }
    // Counts below 2 give one position.
    void setNumPositions (int count);
    int getNumPositions() const noexcept { return numPositions; }
    void setSelectedIndex (int index, bool notify);
    int getSelectedIndex() const noexcept { return selectedIndex; }
    int normalisedIndex (int index) const noexcept;

    // Where the wheel's centre is to be, in the parent's coordinates.
    void setCentre (juce::Point<int> centreInParent);
    juce::Point<int> getCentre() const noexcept { return centre; }
    // The wheel's centre in its own coordinates.
    juce::Point<int> localCentre() const noexcept;
    void setCaption (const juce::String& text);
    const juce::String& getCaption() const noexcept { return caption; }
    juce::Point<int> getCaptionSize() const noexcept { return { captionWidth, captionHeight }; }

    // Fades in or out towards the target.
    void setShown (bool shouldBeShown);
    bool isShown() const noexcept { return shown; }
    float getFade() const noexcept { return fade; }
    bool hasFadeAnimation() const noexcept { return fadeAnimator.has_value(); }

    // How CogSelect turns the wheel from its button.
    void beginDrag();
    void endDrag();
    bool isDragging() const noexcept { return dragging; }
    // Follows the pointer continuously while the selection snaps to the nearest position.
    void setRotation (float degrees);
    float getRotation() const noexcept { return rotation; }
    // Mouse-wheel travel as JUCE reports it; one notch moves one position, downwards to higher indices.
    void scrollBy (float delta);
    void stopTurn();
    bool isTurning() const noexcept { return turnAnimator.has_value(); }

    // Whole positions of mouse-wheel travel: the accumulator gains the travel (negated, so that turning
    // down counts up), and the nearest whole number of notches is taken out of it and returned.
    static int takeWheelSteps (float& accumulator, float delta, float notch);
    // The travel JUCE reports for one wheel notch here: 60/256 on Windows, 50/256 on X11.
    static float wheelNotch();

    // Visible and the main mouse pointer within the wheel's radius.
    bool isMouseNear() const;

    // The clock of the fade and turn animations. The display ticks it while the wheel is on screen; tests
    // tick it themselves with timestamps from juce::Time::getMillisecondCounterHiRes.
    juce::AnimatorUpdater& getAnimatorUpdater() noexcept { return animatorUpdater; }
    // Attached to the display's refresh only while a fade or turn runs.
    bool isTicking() const noexcept { return clock.isTicking(); }

    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

private:
    void themeChanged() override;
    // Room the caption takes beside the wheel, or above or below it (y) and past its sides (x).
    juce::Point<int> captionExtent() const noexcept;
    // Room kept around the caption's ink for its antialiased edge.
    static constexpr int captionMargin = 1;
    void place();
    void setIndexImmediate (int index);
    void startTurn();
    void startFade();
    float pointerAngle (juce::Point<float> local) const;
    juce::Font captionFont() const;

    IconFactory iconFactory;
    std::unique_ptr<juce::Drawable> cachedIcon;
    juce::Colour cachedIconColour { 0x00000000 };
    juce::String caption;
    int captionWidth = 0;
    int captionHeight = 0;
    juce::Point<int> centre;
    bool placed = false;
    int numPositions = 1;
    int selectedIndex = 0;
    float rotation = 0.0f;
    bool dragging = false;
    float dragAngle = 0.0f;
    float wheelAccumulator = 0.0f;
    int side = 0;
    std::optional<int> captionPosition;
    int wrapMode = 0;
    float fade = 0.0f;
    bool shown = false;
    juce::AnimatorUpdater animatorUpdater;
    AnimationClock clock;
    std::optional<juce::Animator> fadeAnimator;
    std::optional<juce::Animator> turnAnimator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CogWheel)
};
