/*
 * Checks the wheel by itself: its layout around a fixed centre, what it paints, which pixels take
 * the mouse, and how index, rotation and fade depend on each other. Positions lie 30 degrees
 * apart; a notch or a drag changes the rotation and the index, and onChange reports the new index.
 * Most animation tests feed the wheel's own updater with chosen times, so they do not wait; the
 * test of the display ticks uses a real window and the message loop. On such a clock the first
 * update starts an animation and later ones move it on.
 */
#include "kit/CogWheel.h"
#include "kit/Icons.h"
#include "tests/kit/Painting.h"
#include "tests/kit/Pointer.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using namespace kestrovane::testing;

// Runs the wheel's animations to their end on its own clock.
void finishAnimations (CogWheel& wheel)
{
    // Two updates are needed: the first gives a new animation its starting time, and the second
    // lies 1000 ms later, beyond the 120 ms of a fade and the 140 ms of a turn.
    const auto now = juce::Time::getMillisecondCounterHiRes();
    wheel.getAnimatorUpdater().update (now);
    wheel.getAnimatorUpdater().update (now + 1000.0);
}

// A shown wheel, fully faded in, centred in a parent.
struct Stage final : juce::Component
{
    Stage()
    {
        setSize (200, 200);
        // Added without being made visible, so that setShown has to do that as part of the
        // fade-in.
        addChildComponent (wheel);
        wheel.setIcon (Icons::cog);
        wheel.setCentre ({ 100, 100 });
        wheel.setShown (true);
        finishAnimations (wheel);
    }
    CogWheel wheel;
};
} // namespace

TEST (CogWheel, PlacesItsCaptionBesideAboveOrBelowAroundAFixedCentre)
{
    struct Case
    {
        int side;
        // Without a value the position is left to the side: side 0 puts the caption on the right
        // (1), side 1 on the left (0). A position that is set overrides the side.
        std::optional<int> position;
        int expectedPosition;
        bool withCaption;
    };
    const Case cases[] = {
        { 0, std::nullopt, 1, true },
        { 1, std::nullopt, 0, true },
        { 0, 0, 0, true },
        { 0, 2, 2, true },
        { 1, 3, 3, true },
        { 0, 2, 2, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("side " + juce::String (c.side) + " position " + juce::String (c.expectedPosition));
        CogWheel wheel;
        wheel.setSide (c.side);
        if (c.position.has_value())
            wheel.setCaptionPosition (*c.position);
        wheel.setCaption (c.withCaption ? "System" : "");
        wheel.setCentre ({ 300, 200 });
        EXPECT_EQ (wheel.getCaptionPosition(), c.expectedPosition);

        // The gap of 8 and a pixel for the caption's antialiased edge; a caption above or below that is wider
        // than the wheel widens it on both sides.
        const auto caption = wheel.getCaptionSize();
        const auto beside = c.withCaption && c.expectedPosition <= 1;
        const auto overUnder = c.withCaption && c.expectedPosition >= 2;
        // A caption above or below adds width only where it exceeds the 46-pixel wheel: one 60
        // wide needs 62 with its antialiased edges, so 16 more, 8 on each side.
        const auto w = beside ? caption.x + 9 : (overUnder ? juce::jmax (0, caption.x + 2 - 46) : 0);
        const auto h = overUnder ? caption.y + 9 : 0;
        EXPECT_EQ (caption.x > 0, c.withCaption) << "measured in the caption font";
        const auto left = c.expectedPosition == 0 ? w : (overUnder ? w / 2 : 0);
        const auto top = c.expectedPosition == 2 ? h : 0;
        // The bounds grow towards the caption while the wheel's centre stays at (300, 200). A
        // caption 40 wide on the left gives w = 49, so the bounds start at x = 300 - 23 - 49 =
        // 228; the local centre is at 23 + 49 = 72, and 228 + 72 is 300 again.
        EXPECT_EQ (wheel.getBounds(), juce::Rectangle<int> (300 - 23 - left, 200 - 23 - top, 46 + w, 46 + h));
        EXPECT_EQ (wheel.localCentre(), juce::Point<int> (23 + left, 23 + top));
        EXPECT_EQ (wheel.getParentComponent(), nullptr);
    }
}

TEST (CogWheel, PaintsItsWholeCaptionInsideItsBoundsWhereverItStands)
{
    // The caption's ink drawn freely is what the wheel must show of it: coverage adds up to the same
    // whatever the sub-pixel offset, so a clipped caption comes out short.
    const auto inkOf = [] (const juce::Image& image) {
        double sum = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                sum += image.getPixelAt (x, y).getAlpha();
        return sum;
    };
    // Draws the text in the caption's font and colour into an image with ample room around it, so
    // none of it can be cut off.
    const auto freeInk = [&] (const juce::String& text) {
        juce::Image image (juce::Image::ARGB, 400, 80, true);
        juce::Graphics g (image);
        g.setColour (Theme::palette().buttonRoles.accent);
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (juce::FontOptions (Theme::labelFontHeight(), juce::Font::bold), text, 20.0f, 40.0f);
        glyphs.draw (g);
        return inkOf (image);
    };
    // An empty path as the icon leaves the caption as the only ink in the wheel's picture.
    const auto blank = [] (juce::Colour) -> std::unique_ptr<juce::Drawable> {
        return std::make_unique<juce::DrawablePath>();
    };
    for (const auto* text : { "System", "Nothing to choose", "Light" })
        for (int position = 0; position < 4; ++position)
        {
            SCOPED_TRACE (juce::String (text) + " at position " + juce::String (position));
            CogWheel wheel;
            wheel.setIcon (blank);
            wheel.setCaptionPosition (position);
            wheel.setCaption (text);
            wheel.setCentre ({ 300, 200 });
            wheel.setShown (true);
            // The fade has to be complete, or its opacity would weaken the ink and look like
            // clipping.
            finishAnimations (wheel);
            EXPECT_NEAR (inkOf (paintToImage (wheel)), freeInk (text), freeInk (text) * 0.01);
        }
}

TEST (CogWheel, CaptionsScreenshotInBothAppearances)
{
    for (const auto mode : bothAppearances())
    {
        ScopedThemeMode theme (mode);
        juce::Image sheet (juce::Image::ARGB, 360, 120, true);
        juce::Graphics g (sheet);
        g.fillAll (Theme::background());
        const std::pair<const char*, int> captions[] = { { "Nothing to choose", 3 }, { "System", 1 }, { "Light", 2 } };
        auto x = 70;
        for (const auto& [text, position] : captions)
        {
            CogWheel wheel;
            wheel.setIcon (Icons::cog);
            wheel.setCaptionPosition (position);
            wheel.setCaption (text);
            // A caption above the wheel (position 2) needs room there, so that wheel sits lower.
            // The three centres are at x = 70, 190 and 310.
            wheel.setCentre ({ x, position == 2 ? 80 : 40 });
            wheel.setShown (true);
            finishAnimations (wheel);
            // Restores the origin after each wheel; otherwise the offsets would add up across the
            // sheet.
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (wheel.getPosition());
            wheel.paintEntireComponent (g, true);
            x += 120;
        }
        const auto file = outputFolder().getChildFile (juce::String ("kit-cog-wheel-captions-") +
                                                       (mode == Theme::ThemeMode::dark ? "dark" : "light") + ".png");
        // A juce::FileOutputStream appends to an existing file, so an older picture has to go
        // first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (sheet, out));
    }
}

TEST (CogWheel, TicksFromTheDisplayOnlyWhileItFadesOrTurns)
{
    Stage stage;
    TestWindow window (stage, 200, 200);
    auto& wheel = stage.wheel;
    // The stage finished the fade-in by hand, so no animation is left and the ticking has to end
    // by itself.
    EXPECT_TRUE (pumpUntil ([&] { return !wheel.isTicking(); }, 3000)) << "at rest it lets the display go";

    wheel.setShown (false);
    EXPECT_TRUE (wheel.isTicking());
    EXPECT_TRUE (pumpUntil ([&] { return !wheel.isTicking(); }, 3000));
    EXPECT_EQ (wheel.getFade(), 0.0f) << "the display ran the fade to its end";
    EXPECT_FALSE (wheel.isVisible());

    wheel.setShown (true);
    wheel.setNumPositions (3);
    // The turn starts while the fade-in is still running. Ticking may stop only when both are
    // done, which the two final values confirm: 2 x 30 = 60 degrees and full opacity.
    wheel.setSelectedIndex (2, false);
    EXPECT_TRUE (wheel.isTicking());
    EXPECT_TRUE (pumpUntil ([&] { return !wheel.isTicking(); }, 3000));
    EXPECT_EQ (wheel.getRotation(), 60.0f);
    EXPECT_EQ (wheel.getFade(), 1.0f);
}

TEST (CogWheel, OnlyItsRingTakesTheMouse)
{
    Stage stage;
    // Offsets from the centre whose lengths are whole pixels.
    struct Case
    {
        int dx, dy;
        bool hit;
    };
    // The lengths are 10 and 12 for misses in the hole, 13, 20 and 23 for hits, and 24 for misses
    // outside. So the ring begins beyond 12 and still includes 23. The slanted offsets, such as
    // (5, 12) with a length of 13, tell a circle from a square.
    const Case cases[] = { { 0, 0, false }, { 6, -8, false }, { 12, 0, false },  { 0, -12, false },
                           { 5, 12, true }, { -13, 0, true }, { 12, 16, true },  { -16, -12, true },
                           { 0, 23, true }, { -23, 0, true }, { 0, -24, false }, { 24, 0, false } };
    const auto centre = stage.wheel.localCentre();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.dx) + ", " + juce::String (c.dy));
        EXPECT_EQ (stage.wheel.hitTest (centre.x + c.dx, centre.y + c.dy), c.hit);
    }

    stage.wheel.setShown (false);
    finishAnimations (stage.wheel);
    // 20 pixels from the centre lie on the ring, so the fade alone is the reason for the refusal.
    EXPECT_FALSE (stage.wheel.hitTest (centre.x + 20, centre.y)) << "a faded-out wheel takes nothing";
}

TEST (CogWheel, NormalisesIndicesByItsWrapMode)
{
    struct Case
    {
        int wrapMode, count, index, expected;
    };
    // Mode 1 wraps round: index -1 of 3 becomes 2, and 7 becomes 1. Mode 0 clamps: -1 becomes 0,
    // and 3 becomes 2. A count of 0 is treated as one position, which leaves index 0 in either
    // mode.
    const Case cases[] = {
        { 1, 3, -1, 2 }, { 1, 3, 3, 0 }, { 1, 3, 7, 1 }, { 0, 3, -1, 0 },
        { 0, 3, 3, 2 },  { 0, 0, 5, 0 }, { 1, 0, 5, 0 }, { 1, 1, -4, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.wrapMode) + ": " + juce::String (c.index) + " of " + juce::String (c.count));
        CogWheel wheel;
        wheel.setWrapMode (c.wrapMode);
        wheel.setNumPositions (c.count);
        EXPECT_EQ (wheel.getNumPositions(), juce::jmax (1, c.count < 2 ? 1 : c.count));
        EXPECT_EQ (wheel.normalisedIndex (c.index), c.expected);
    }
}

TEST (CogWheel, EveryWheelNotchIsOnePosition)
{
    struct Case
    {
        const char* what;
        float notch;
        // The deltas of single events, fed in one after the other. Negative ones give positive
        // steps, so scrolling down moves forwards.
        std::vector<float> deltas;
        int steps;
    };
    // A notch arrives with a different delta on each system, about 0.195 here and 0.234 on
    // Windows, so the size of a notch is passed in along with each delta.
    constexpr auto x11 = 50.0f / 256.0f;
    constexpr auto windows = 60.0f / 256.0f;
    const Case cases[] = {
        { "X11 notch down", x11, { -x11 }, 1 },
        { "X11 notch up", x11, { x11 }, -1 },
        { "X11 ten notches down", x11, std::vector<float> (10, -x11), 10 },
        { "Windows notch down", windows, { -windows }, 1 },
        { "Windows ten notches down", windows, std::vector<float> (10, -windows), 10 },
        { "Windows three notches in one event", windows, { -3.0f * windows }, 3 },
        { "high-resolution wheel, quarter notches", windows, std::vector<float> (8, -windows / 4.0f), 2 },
        { "down and back up", x11, { -x11, x11 }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Carries the part of a notch not yet turned into steps from one event to the next. With
        // quarter notches, eight events must add up to exactly two steps.
        float accumulator = 0.0f;
        int steps = 0;
        for (const auto d : c.deltas)
            steps += CogWheel::takeWheelSteps (accumulator, d, c.notch);
        EXPECT_EQ (steps, c.steps);
        // What remains must stay within half a notch, or a wheel that came to rest would owe a
        // step.
        EXPECT_LE (std::abs (accumulator), c.notch * 0.5f);
    }
#if JUCE_WINDOWS
    EXPECT_EQ (CogWheel::wheelNotch(), windows);
#else
    EXPECT_EQ (CogWheel::wheelNotch(), x11);
#endif
}

TEST (CogWheel, ANotchOverTheWheelTurnsItOnePosition)
{
    Stage stage;
    stage.wheel.setNumPositions (5);
    TestWindow window (stage, 200, 200);
    Pointer pointer (window);
    std::vector<int> changes;
    stage.wheel.onChange = [&] (int index) { changes.push_back (index); };
    // 18 pixels to the right of the centre, on the ring; in the hole the wheel would not take the
    // event.
    const auto ring = stage.wheel.localCentre().toFloat() + juce::Point<float> (18.0f, 0.0f);

    pointer.wheel (stage.wheel, ring, -Pointer::x11Notch);
    EXPECT_EQ (changes, (std::vector<int> { 1 }));
    pointer.wheel (stage.wheel, ring, -Pointer::x11Notch);
    pointer.wheel (stage.wheel, ring, Pointer::x11Notch);
    // Two notches down and one up, each reported separately: index 1, then 2, then 1 again.
    EXPECT_EQ (changes, (std::vector<int> { 1, 2, 1 }));
    finishAnimations (stage.wheel);
    EXPECT_FLOAT_EQ (stage.wheel.getRotation(), 30.0f);
}

TEST (CogWheel, TurnsTheShortWayRoundInCyclicMode)
{
    CogWheel wheel;
    wheel.setNumPositions (3);
    wheel.setSelectedIndex (2, false);
    wheel.setWrapMode (1);
    ASSERT_FLOAT_EQ (wheel.getRotation(), 60.0f) << "a new wrap mode re-applies the index at once";

    // From index 2 at 60 degrees, index 0 is 60 degrees back or 30 forwards, since in a circle of
    // three the position at 90 degrees is index 0 again.
    wheel.setSelectedIndex (0, false);
    ASSERT_TRUE (wheel.isTurning());
    const auto start = juce::Time::getMillisecondCounterHiRes();
    auto& clock = wheel.getAnimatorUpdater();
    clock.update (start);
    // Half of the 140 ms a turn takes, so the rotation has to be strictly between its ends. A turn
    // the other way would already be below 60.
    clock.update (start + 70.0);
    EXPECT_GT (wheel.getRotation(), 60.0f) << "forwards by 30, not back by 60";
    EXPECT_LT (wheel.getRotation(), 90.0f);
    clock.update (start + 140.0);
    // The rotation stays at 90 degrees and is not reduced to 0, although the index has come round
    // to 0.
    EXPECT_FLOAT_EQ (wheel.getRotation(), 90.0f);
    EXPECT_FALSE (wheel.isTurning());
    EXPECT_EQ (wheel.getSelectedIndex(), 0);
}

TEST (CogWheel, FadesInAndReversesFromWhereItIsWhenHiddenMidway)
{
    juce::Component parent;
    CogWheel wheel;
    parent.addChildComponent (wheel);
    auto& clock = wheel.getAnimatorUpdater();
    const auto start = juce::Time::getMillisecondCounterHiRes();

    wheel.setShown (true);
    EXPECT_TRUE (wheel.isVisible()) << "visible from the start of a fade-in";
    clock.update (start);
    clock.update (start + 60.0);
    const auto midway = wheel.getFade();
    // A wide range around one half, as the test does not depend on the shape of the easing.
    EXPECT_GT (midway, 0.2f);
    EXPECT_LT (midway, 0.8f);

    wheel.setShown (false);
    // The first update after the reversal only starts the fade-out, so the opacity must still be
    // the one reached midway. A fade that began at full opacity would jump here.
    clock.update (start + 61.0);
    EXPECT_NEAR (wheel.getFade(), midway, 0.01f) << "the fade-out starts from the current opacity";
    clock.update (start + 61.0 + 120.0);
    EXPECT_EQ (wheel.getFade(), 0.0f);
    // The component is hidden once the fade has reached 0, not when hiding was asked for.
    EXPECT_FALSE (wheel.isVisible());

    wheel.setShown (true);
    clock.update (start + 200.0);
    clock.update (start + 320.0);
    EXPECT_EQ (wheel.getFade(), 1.0f);
    EXPECT_TRUE (wheel.isVisible());
}

TEST (CogWheel, DraggingTurnsSmoothlyThroughTheBackOfTheCircle)
{
    Stage stage;
    stage.wheel.setWrapMode (1);
    // Twelve positions of 30 degrees fill the whole circle.
    stage.wheel.setNumPositions (12);
    TestWindow window (stage, 200, 200);
    Pointer pointer (window);
    const auto c = stage.wheel.localCentre().toFloat();
    // A point on the ring, 18 pixels from the centre, at an angle measured clockwise from the
    // right because y grows downwards.
    const auto at = [&] (float degrees) {
        return c + juce::Point<float> (std::cos (juce::degreesToRadians (degrees)),
                                       std::sin (juce::degreesToRadians (degrees))) *
                       18.0f;
    };

    pointer.press (stage.wheel, at (170.0f));
    EXPECT_TRUE (stage.wheel.isDragging());
    // Going from 170 to -170 degrees crosses the point where the angle changes sign. The plain
    // difference would be -340, while the pointer moved on by 20, and that times the drag gain is
    // what the wheel has to turn.
    pointer.dragTo (stage.wheel, at (-170.0f));
    EXPECT_NEAR (stage.wheel.getRotation(), 20.0f * Theme::cogDragGain(), 0.01f);
    pointer.release (stage.wheel, at (-170.0f));
    EXPECT_FALSE (stage.wheel.isDragging());
    EXPECT_FLOAT_EQ (stage.wheel.getRotation(), 30.0f) << "snaps to the selected position";
    EXPECT_EQ (stage.wheel.getSelectedIndex(), 1);
}

TEST (CogWheel, StopsAtTheEndsInClampedMode)
{
    CogWheel wheel;
    wheel.setNumPositions (3);
    // Starts a drag without a mouse, so that rotations beyond either end can be set directly.
    wheel.beginDrag();
    // Three positions end at 2 x 30 = 60 degrees, so 75 is cut back to 60 and selects the last
    // index.
    wheel.setRotation (75.0f);
    EXPECT_FLOAT_EQ (wheel.getRotation(), 60.0f);
    EXPECT_EQ (wheel.getSelectedIndex(), 2);
    wheel.setRotation (-40.0f);
    EXPECT_FLOAT_EQ (wheel.getRotation(), 0.0f);
    wheel.endDrag();
}

TEST (CogWheel, ASinglePositionIgnoresPressesAndTheWheel)
{
    Stage stage;
    TestWindow window (stage, 200, 200);
    Pointer pointer (window);
    int interactions = 0, changes = 0;
    stage.wheel.onInteraction = [&] { ++interactions; };
    stage.wheel.onChange = [&] (int) { ++changes; };
    const auto ring = stage.wheel.localCentre().toFloat() + juce::Point<float> (0.0f, 18.0f);

    // The stage sets no number of positions, so the wheel has a single one. The point lies on the
    // ring, which means that the press does reach the wheel and is turned down there.
    pointer.press (stage.wheel, ring);
    EXPECT_FALSE (stage.wheel.isDragging());
    pointer.release (stage.wheel, ring);
    pointer.wheel (stage.wheel, ring, -Pointer::x11Notch);
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (stage.wheel.getSelectedIndex(), 0);
}

TEST (CogWheel, PaintsItsIconAndItsCaptionInTheAccent)
{
    for (const auto mode : bothAppearances())
    {
        ScopedThemeMode theme (mode);
        SCOPED_TRACE (Theme::modeToString (mode));
        Stage stage;
        stage.wheel.setCaption ("Dark");
        const auto image = paintToImage (stage.wheel);
        const auto accent = Theme::palette().buttonRoles.accent;
        int wheelInk = 0, captionInk = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                // The caption stands on the right by default, so the first 46 columns hold the
                // wheel and the rest the caption.
                if (x < 46)
                    wheelInk += p.getAlpha() > 0 ? 1 : 0;
                else if (p.getAlpha() > 200)
                    captionInk += coloursNear (p, accent, 8) ? 1 : 0;
            }
        EXPECT_GT (wheelInk, 400) << "the icon fills the 46-px square";
        EXPECT_GT (captionInk, 10) << "the caption right of the wheel";

        stage.wheel.setShown (false);
        finishAnimations (stage.wheel);
        // This pixel lies on the ring, 18 pixels above the centre at (23, 23); after the fade-out
        // it must be empty.
        EXPECT_EQ (paintToImage (stage.wheel).getPixelAt (23, 5).getAlpha(), 0);
    }
}
