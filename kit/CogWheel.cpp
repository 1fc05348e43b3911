/*
 * Turns mouse drags and wheel travel into a selected index on positions 30 degrees apart, and
 * draws an icon rotated to match. A drag runs from mouseDown through pointerAngle to setRotation,
 * which moves the icon freely and derives the index from it. scrollBy and setSelectedIndex work
 * the other way: they choose the index and let startTurn ease the icon there, unless a drag is in
 * charge. captionExtent, localCentre and place keep the wheel's centre on the point given to
 * setCentre while the bounds grow to hold the caption.
 */
#include "kit/CogWheel.h"

#include <cmath>

namespace
{
float radiusOf()
{
    return (float) Theme::cogSize() * 0.5f;
}

// Brings an angle difference into -180 up to but excluding 180, the short way round. std::fmod
// keeps the sign of its first argument, hence the correction: for -350 it gives -170, which
// becomes 190 and then 10.
float wrapDegrees (float difference)
{
    auto d = std::fmod (difference + 180.0f, 360.0f);
    if (d < 0.0f)
        d += 360.0f;
    return d - 180.0f;
}

float nearestPosition (float degrees)
{
    return std::round (degrees / CogWheel::positionAngle) * CogWheel::positionAngle;
}

bool nearlyEqual (float a, float b)
{
    return std::abs (a - b) < 1.0e-3f;
}
} // namespace

CogWheel::CogWheel()
    : clock (*this, animatorUpdater, [this] {
        // Tells the clock whether both animations are at rest. A finished fade stays in
        // fadeAnimator, so its completion has to be tested too, not just its presence.
        return (!fadeAnimator.has_value() || fadeAnimator->isComplete()) &&
               (!turnAnimator.has_value() || turnAnimator->isComplete());
    })
{
    setSize (Theme::cogSize(), Theme::cogSize());
    setVisible (false);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setInterceptsMouseClicks (true, false);
    Theme::addListener (this);
}

CogWheel::~CogWheel()
{
    Theme::removeListener (this);
}

float CogWheel::wheelNotch()
{
#if JUCE_WINDOWS
    return 60.0f / 256.0f;
#else
    return 50.0f / 256.0f;
#endif
}

int CogWheel::takeWheelSteps (float& accumulator, float delta, float notch)
{
    // The remainder stays in the accumulator, at most half a notch either way, so small movements
    // add up. With a notch of 50/256 (about 0.195), a delta of -0.1 rounds to one step and leaves
    // about -0.095; the next -0.1 then gives none.
    accumulator -= delta;
    const auto steps = (int) std::round (accumulator / notch);
    accumulator -= (float) steps * notch;
    return steps;
}

void CogWheel::setIcon (IconFactory factory)
{
    iconFactory = std::move (factory);
    cachedIcon.reset();
    // Paint rebuilds the icon when its colour differs from this one, so going back to transparent
    // makes the new factory run at the next paint.
    cachedIconColour = juce::Colour (0x00000000);
    repaint();
}

void CogWheel::setSide (int newSide)
{
    if (side == newSide)
        return;
    side = newSide;
    // Without an explicit caption position the caption changes sides here, which moves the wheel's
    // centre inside the component, so the bounds must be worked out again.
    if (placed)
        place();
    repaint();
}

void CogWheel::setCaptionPosition (int position)
{
    // An unset position equals no number, so choosing the current default explicitly is still
    // stored, and from then on the caption no longer follows the side.
    if (captionPosition == position)
        return;
    captionPosition = position;
    if (placed)
        place();
    repaint();
}

int CogWheel::getCaptionPosition() const noexcept
{
    return captionPosition.value_or (side == 1 ? 0 : 1);
}

void CogWheel::setWrapMode (int mode)
{
    if (wrapMode == mode)
        return;
    wrapMode = mode;
    // A wrapping wheel can come to rest a full round away, such as at 360 degrees for index 0.
    // This puts the rotation back to index times 30, inside the range that clamping allows.
    setIndexImmediate (selectedIndex);
    repaint();
}

int CogWheel::normalisedIndex (int index) const noexcept
{
    if (wrapMode == 1)
    {
        if (numPositions <= 0)
            return 0;
        // The remainder is negative for a negative index: with 12 positions, -1 stays -1 and
        // becomes 11 by adding 12.
        const auto i = index % numPositions;
        return i < 0 ? i + numPositions : i;
    }
    return juce::jlimit (0, juce::jmax (0, numPositions - 1), index);
}

void CogWheel::setIndexImmediate (int index)
{
    // The turn is dropped first, since its next tick would overwrite the rotation set below.
    stopTurn();
    selectedIndex = normalisedIndex (index);
    wheelAccumulator = 0.0f;
    rotation = (float) selectedIndex * positionAngle;
}

void CogWheel::setNumPositions (int count)
{
    count = count < 2 ? 1 : count;
    if (numPositions == count)
        return;
    numPositions = count;
    // An index past the new count is brought into range without calling onChange: index 5 with 4
    // positions becomes 3 when clamping and 1 when wrapping.
    setIndexImmediate (selectedIndex);
    repaint();
}

void CogWheel::setSelectedIndex (int index, bool notify)
{
    index = normalisedIndex (index);
    if (index == selectedIndex)
        return;
    wheelAccumulator = 0.0f;
    // Stored before the turn and the callback, because startTurn reads its target from it and a
    // callback asking for the selection must see the new one. During a drag the icon stays with
    // the pointer.
    selectedIndex = index;
    if (!dragging)
        startTurn();
    repaint();
    if (notify && onChange)
        onChange (index);
}

void CogWheel::setCentre (juce::Point<int> centreInParent)
{
    centre = centreInParent;
    // Until a centre has been given, the caption and side setters leave the bounds alone.
    placed = true;
    place();
}

juce::Font CogWheel::captionFont() const
{
    return juce::Font (juce::FontOptions (Theme::labelFontHeight(), juce::Font::bold));
}

void CogWheel::setCaption (const juce::String& text)
{
    if (caption == text)
        return;
    caption = text;
    if (caption.isEmpty())
    {
        captionWidth = captionHeight = 0;
    }
    else
    {
        // The ink, not only the advance: a bold glyph's edge can reach past its advance width.
        const auto font = captionFont();
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, caption, 0.0f, 0.0f);
        const auto ink = glyphs.getBoundingBox (0, -1, true);
        captionWidth =
            (int) std::ceil (std::max (juce::GlyphArrangement::getStringWidth (font, caption), ink.getRight()));
        captionHeight = (int) std::ceil (font.getHeight());
    }
    if (placed)
        place();
    repaint();
}

// Extra size the caption adds to the wheel's square. Beside the wheel it is the caption's width,
// the gap and one margin at the outer edge. Above or below, a 60-pixel caption on a 46-pixel wheel
// adds 60 + 2 - 46 = 16 in width, which localCentre splits into 8 on each side.
juce::Point<int> CogWheel::captionExtent() const noexcept
{
    if (caption.isEmpty())
        return {};
    const auto position = getCaptionPosition();
    const auto gap = Theme::cogCaptionGap() + captionMargin;
    if (position == 0 || position == 1)
        return { captionWidth + gap, 0 };
    // Above or below, a caption wider than the wheel needs room on both sides of it.
    return { std::max (0, captionWidth + 2 * captionMargin - Theme::cogSize()), captionHeight + gap };
}

juce::Point<int> CogWheel::localCentre() const noexcept
{
    const auto r = Theme::cogSize() / 2;
    const auto extent = captionExtent();
    const auto position = getCaptionPosition();
    // Only a caption on the left or above pushes the centre away from the top left corner; one on
    // the right or below extends the far edge instead.
    const auto left = position == 0 ? extent.x : (position >= 2 ? extent.x / 2 : 0);
    return { r + left, r + (position == 2 ? extent.y : 0) };
}

void CogWheel::place()
{
    const auto size = Theme::cogSize();
    const auto extent = captionExtent();
    const auto inner = localCentre();
    setBounds (centre.x - inner.x, centre.y - inner.y, size + extent.x, size + extent.y);
}

void CogWheel::setShown (bool shouldBeShown)
{
    const auto changed = shown != shouldBeShown;
    shown = shouldBeShown;
    // The first call starts a fade even if nothing changed, so that visibility is brought into
    // line with the state.
    if (changed || !fadeAnimator.has_value())
        startFade();
}

void CogWheel::startFade()
{
    const auto target = shown ? 1.0f : 0.0f;
    if (nearlyEqual (fade, target))
    {
        fadeAnimator.reset();
        fade = target;
        setVisible (shown);
        repaint();
        return;
    }
    // A hidden component is not painted, so it has to be visible before the fade in begins; for a
    // fade out it is hidden on completion.
    if (shown)
        setVisible (true);
    fadeAnimator.reset();
    auto animator = juce::ValueAnimatorBuilder()
                        .withDurationMs (Theme::cogFadeMs())
                        .withEasing (juce::Easings::createEaseInOut())
                        .withOnStartReturningValueChangedCallback ([this, target] {
                            // Read when the animation starts, so a fade reversed halfway carries
                            // on from the current opacity: hiding at 0.4 runs from 0.4 to 0
                            // without a jump.
                            const auto from = fade;
                            return [this, from, target] (float progress) {
                                fade = from + (target - from) * progress;
                                repaint();
                            };
                        })
                        .withOnCompleteCallback ([this, target] {
                            fade = target;
                            setVisible (shown);
                            repaint();
                        })
                        .build();
    animatorUpdater.addAnimator (animator);
    animator.start();
    // The updater does not own its animators. This copy keeps the fade alive after the function
    // returns, and resetting it abandons the fade.
    fadeAnimator = animator;
    clock.start();
}

void CogWheel::startTurn()
{
    auto target = (float) selectedIndex * positionAngle;
    if (wrapMode == 1)
    {
        // When wrapping, the target is moved by a whole round to the nearer side. With 12
        // positions, going from 330 degrees to index 0 gives a difference of -330, which becomes
        // 30, so the wheel turns on to 360 instead of back through the whole circle.
        const auto span = (float) numPositions * positionAngle;
        auto difference = std::fmod (target - rotation, span);
        if (difference > span * 0.5f)
            difference -= span;
        else if (difference < -span * 0.5f)
            difference += span;
        target = rotation + difference;
    }
    if (nearlyEqual (rotation, target))
    {
        turnAnimator.reset();
        rotation = nearestPosition (rotation);
        return;
    }
    turnAnimator.reset();
    auto animator = juce::ValueAnimatorBuilder()
                        .withDurationMs (Theme::cogTurnMs())
                        .withEasing (juce::Easings::createEaseOut())
                        .withOnStartReturningValueChangedCallback ([this, target] {
                            const auto from = rotation;
                            return [this, from, target] (float progress) {
                                rotation = from + (target - from) * progress;
                                repaint();
                            };
                        })
                        .build();
    animatorUpdater.addAnimator (animator, [this] {
        // Snapping removes the rounding error left by the easing, and clearing the animator makes
        // isTurning report false.
        rotation = nearestPosition (rotation);
        turnAnimator.reset();
        repaint();
    });
    animator.start();
    turnAnimator = animator;
    clock.start();
}

void CogWheel::stopTurn()
{
    turnAnimator.reset();
}

void CogWheel::beginDrag()
{
    // A turn still running would overwrite the rotation that the drag sets.
    stopTurn();
    dragging = true;
    wheelAccumulator = 0.0f;
    repaint();
    if (onInteraction)
        onInteraction();
}

void CogWheel::endDrag()
{
    // mouseUp also arrives when mouseDown refused the drag for lack of positions; then there is
    // nothing to snap or report.
    if (!dragging)
        return;
    dragging = false;
    rotation = nearestPosition (rotation);
    repaint();
    if (onInteraction)
        onInteraction();
}

void CogWheel::setRotation (float degrees)
{
    // Clamping the rotation itself stops the icon at the end positions: four positions allow 0 to
    // 90 degrees. When wrapping it may grow past a full round, and normalisedIndex folds the index
    // back.
    if (wrapMode != 1)
        degrees = juce::jlimit (0.0f, (float) (numPositions - 1) * positionAngle, degrees);
    rotation = degrees;
    const auto index = normalisedIndex ((int) std::round (rotation / positionAngle));
    repaint();
    if (index != selectedIndex)
    {
        selectedIndex = index;
        wheelAccumulator = 0.0f;
        if (onChange)
            onChange (index);
    }
}

void CogWheel::scrollBy (float delta)
{
    if (numPositions < 2)
        return;
    const auto steps = takeWheelSteps (wheelAccumulator, delta, wheelNotch());
    if (steps == 0)
        return;
    const auto old = selectedIndex;
    selectedIndex = normalisedIndex (selectedIndex + steps);
    if (!dragging)
        startTurn();
    repaint();
    if (selectedIndex != old && onChange)
        onChange (selectedIndex);
}

bool CogWheel::isMouseNear() const
{
    if (fade <= 0.01f || !isShowing())
        return false;
    // Measured on screen from the pointer's position, so the hole counts as near here although
    // hitTest leaves it out.
    const auto screenCentre = localPointToGlobal (localCentre()).toFloat();
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    return screenCentre.getDistanceFrom (mouse) <= radiusOf();
}

bool CogWheel::hitTest (int x, int y)
{
    if (fade <= 0.01f)
        return false;
    const auto distance = localCentre().toFloat().getDistanceFrom ({ (float) x, (float) y });
    return distance > (float) Theme::cogHoleRadius() && distance <= radiusOf();
}

void CogWheel::paint (juce::Graphics& g)
{
    if (fade <= 0.0f)
        return;

    const auto colour = dragging || isMouseNear() ? Theme::cogActiveMuted() : Theme::cogDisabled();
    if (colour != cachedIconColour)
    {
        cachedIconColour = colour;
        cachedIcon = iconFactory ? iconFactory (colour) : nullptr;
    }
    // Without an icon the caption is not drawn either.
    if (cachedIcon == nullptr)
        return;

    const auto c = localCentre().toFloat();
    const auto r = radiusOf();
    if (caption.isNotEmpty())
    {
        const auto font = captionFont();
        const auto reach = r + (float) Theme::cogCaptionGap();
        juce::Point<float> origin;
        switch (getCaptionPosition())
        {
            case 0:
                // The baseline is lowered by half of ascent minus descent to centre the text on
                // the wheel: with 12 and 4 it lies 4 below the centre, and the text spans 8 either
                // way.
                origin = { c.x - reach - (float) captionWidth, c.y + (font.getAscent() - font.getDescent()) * 0.5f };
                break;
            case 2:
                origin = { c.x - (float) captionWidth * 0.5f, c.y - reach - font.getDescent() };
                break;
            case 3:
                origin = { c.x - (float) captionWidth * 0.5f, c.y + reach + font.getAscent() };
                break;
            default:
                origin = { c.x + reach, c.y + (font.getAscent() - font.getDescent()) * 0.5f };
                break;
        }
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, caption, origin.x, origin.y);
        g.setColour (Theme::palette().buttonRoles.accent.withMultipliedAlpha (fade));
        glyphs.draw (g);
    }

    // Set up after the caption is drawn, so the caption stays upright while the icon turns.
    const auto angle = juce::degreesToRadians (side == 1 ? -rotation : rotation);
    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::rotation (angle, c.x, c.y));
    cachedIcon->drawWithin (g, juce::Rectangle<float> (c.x - r, c.y - r, 2.0f * r, 2.0f * r),
                            juce::RectanglePlacement::centred, fade);
}

float CogWheel::pointerAngle (juce::Point<float> local) const
{
    const auto c = localCentre().toFloat();
    return juce::radiansToDegrees (std::atan2 (local.y - c.y, local.x - c.x));
}

void CogWheel::mouseDown (const juce::MouseEvent& e)
{
    if (numPositions < 2)
        return;
    beginDrag();
    dragAngle = pointerAngle (e.position);
}

void CogWheel::mouseDrag (const juce::MouseEvent& e)
{
    if (!dragging)
        return;
    const auto angle = pointerAngle (e.position);
    // Steps are taken between successive events, and wrapping them hides the jump of atan2 at the
    // left of the centre: from 179 to -179 is -358, which becomes 2. Side 1 negates the step
    // because paint mirrors the rotation, so the icon still follows the pointer.
    const auto turn = wrapDegrees (angle - dragAngle) * (side == 1 ? -1.0f : 1.0f) * Theme::cogDragGain();
    dragAngle = angle;
    setRotation (rotation + turn);
}

void CogWheel::mouseUp (const juce::MouseEvent&)
{
    endDrag();
}

void CogWheel::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    scrollBy (wheel.deltaY);
}

void CogWheel::mouseEnter (const juce::MouseEvent&)
{
    repaint();
    if (onInteraction)
        onInteraction();
}

void CogWheel::mouseExit (const juce::MouseEvent&)
{
    repaint();
    if (onInteraction)
        onInteraction();
}

void CogWheel::themeChanged()
{
    // Paint compares the theme's colour with the cached one, so a repaint also rebuilds the icon
    // in a new colour.
    repaint();
}
