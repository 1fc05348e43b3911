/*
 * Pins down how the tool button chooses its lit state and ink, fits its label, handles presses and
 * draws its glow. State and colour checks ask a bare button directly, while the click tests put
 * one in a host inside a window and send it pointer events. The glow checks look at both the
 * component the button places behind itself in its parent and the pixels painted there. Tests that
 * depend on colours run in both appearances.
 */
#include "kit/LedToolButton.h"
#include "kit/Icons.h"
#include "tests/kit/Painting.h"
#include "tests/kit/Pointer.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using namespace kestrovane::testing;

// A parent with room around the button, needed because the glow is a sibling that reaches past the
// button's bounds. Bounds of 38, 38, 24, 24 centre the button: 38 + 24 + 38 = 100.
struct Host final : juce::Component
{
    explicit Host (juce::Rectangle<int> buttonBounds)
    {
        addAndMakeVisible (button);
        button.setBounds (buttonBounds);
        setSize (100, 100);
    }
    LedToolButton button { "Tool" };
};
} // namespace

TEST (LedToolButton, IsLitWhenEnabledAndToggledPressedOrSwitchedOn)
{
    struct Case
    {
        bool enabled, toggled, pressed, ledOn, lit;
    };
    // The first four rows show that any one of the three causes lights an enabled button. The last
    // four show that none of them, even all together, lights a disabled one.
    const Case cases[] = {
        { true, false, false, false, false }, { true, true, false, false, true },
        { true, false, true, false, true },   { true, false, false, true, true },
        { false, true, false, false, false }, { false, false, true, false, false },
        { false, false, false, true, false }, { false, true, true, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.enabled ? "enabled" : "disabled") + (c.toggled ? " toggled" : "") +
                      (c.pressed ? " pressed" : "") + (c.ledOn ? " ledOn" : ""));
        LedToolButton button ("Tool");
        button.setEnabled (c.enabled);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        button.setLedOn (c.ledOn);
        // The pressed state is passed in as an argument, while the other three are read from the
        // button itself.
        EXPECT_EQ (button.isLit (c.pressed), c.lit);
    }
}

TEST (LedToolButton, InkFollowsTheStateAndTheAppearance)
{
    const auto red = juce::Colour (0xffe03020);
    for (const auto mode : bothAppearances())
    {
        ScopedThemeMode theme (mode);
        SCOPED_TRACE (Theme::modeToString (mode));
        LedToolButton button ("Tool");
        LedToolButton led ("Led", red);
        EXPECT_EQ (button.iconColour (false, false), Theme::buttonNormal());
        EXPECT_EQ (button.iconColour (true, false), Theme::buttonHighlighted());
        // The first argument is the highlight, the second the press. With both set the press wins.
        EXPECT_EQ (button.iconColour (true, true), Theme::buttonActive());
        EXPECT_EQ (led.iconColour (false, false), Theme::ledNormal (red));
        EXPECT_EQ (led.iconColour (true, false), Theme::ledHighlighted (red));
        // A pressed LED button shows its colour unaltered; the other states derive theirs from it.
        EXPECT_EQ (led.iconColour (false, true), red);
        button.setEnabled (false);
        led.setEnabled (false);
        // Being disabled overrides both arguments.
        EXPECT_EQ (button.iconColour (true, true), Theme::buttonDisabled());
        EXPECT_EQ (led.iconColour (true, true), Theme::ledDisabled (red));
    }

    // The checks above compare with the theme's own functions, so these fix the actual values. One
    // button serves both modes, so an ink stored at construction would fail here.
    LedToolButton button ("Tool");
    Theme::setMode (Theme::ThemeMode::dark);
    EXPECT_EQ (button.iconColour (false, false), juce::Colour (0xffe8f0f8).withAlpha (0.58f));
    Theme::setMode (Theme::ThemeMode::light);
    // Mixing 45 % black into the grey leaves 55 % of each channel: red 144 drops to about 79.
    EXPECT_EQ (button.iconColour (false, false),
               juce::Colour (0xff90a1b9).interpolatedWith (juce::Colours::black, 0.45f));
    Theme::setMode (Theme::ThemeMode::system);
}

TEST (LedToolButton, ShrinksALabelInHalfPixelStepsDownToSix)
{
    LedToolButton button ("Tool");
    button.setSize (24, 24);
    for (const auto* text : { "A", "AXIS", "EDGE", "DONE", "WWWWWWWWWWWW" })
    {
        SCOPED_TRACE (text);
        button.setLabelText (text);
        const auto box = button.getIconBounds();
        // The label gets 85 % of the button's width, here 20.4 pixels.
        EXPECT_NEAR (box.getWidth(), 24.0f * 0.85f, 1.0e-4f);
        const auto font = button.fittedFont (box);
        const auto height = font.getHeight();
        const auto fits = [&] (float h) {
            return juce::GlyphArrangement::getStringWidth (juce::Font (juce::FontOptions (h, juce::Font::bold)),
                                                           text) <= box.getWidth();
        };
        EXPECT_TRUE (font.isBold());
        // Doubling a height that is a multiple of a half gives a whole number: 12.5 becomes 25,
        // with no remainder.
        EXPECT_EQ (std::fmod (height * 2.0f, 1.0f), 0.0f);
        EXPECT_GE (height, 6.0f);
        EXPECT_LE (height, 13.0f);
        // At the floor of 6 the text may be wider than the box, as shrinking stops there.
        EXPECT_TRUE (fits (height) || juce::exactlyEqual (height, 6.0f));
        if (height < 13.0f)
        {
            // Half a pixel more must not fit, which proves the largest fitting step was chosen. At
            // 13, the upper limit, there is no larger step to try.
            EXPECT_FALSE (fits (height + 0.5f));
        }
    }
}

// Label and icon take turns. Setting an icon erases the label's text, but setting a label only
// covers the icon, whose factory is kept for when the label is cleared.
TEST (LedToolButton, SwitchesBetweenIconAndLabel)
{
    LedToolButton button ("Tool");
    button.setLabelText ("EDGE");
    EXPECT_TRUE (button.showsLabel());
    button.setIcon (Icons::plus);
    EXPECT_FALSE (button.showsLabel());
    EXPECT_TRUE (button.getLabelText().isEmpty());
    EXPECT_TRUE (button.getIconFactory() != nullptr);
    button.setLabelText ("AXIS");
    EXPECT_TRUE (button.showsLabel());
    button.clearLabel();
    EXPECT_FALSE (button.showsLabel());
    EXPECT_TRUE (button.getIconFactory() != nullptr) << "the icon shows again";
}

TEST (LedToolButton, SwallowsOnlyTheClickOfThePressThatAskedForIt)
{
    Host host ({ 38, 38, 24, 24 });
    TestWindow window (host, 100, 100);
    Pointer pointer (window);
    int clicks = 0;
    host.button.onClick = [&] { ++clicks; };
    const juce::Point<float> centre (12.0f, 12.0f);

    pointer.press (host.button, centre);
    // Asked for between press and release, as the swallow belongs to the press in progress. The
    // full click that follows must count again.
    host.button.swallowNextClick();
    pointer.release (host.button, centre);
    EXPECT_EQ (clicks, 0);
    pointer.click (host.button, centre);
    EXPECT_EQ (clicks, 1);

    // A swallow the release never used, because the pointer left first, is gone with that press.
    pointer.press (host.button, centre);
    host.button.swallowNextClick();
    // The button starts at 38, 38, so this point of the host lies outside it and the release makes
    // no click.
    pointer.dragTo (host, { 5.0f, 5.0f });
    pointer.release (host, { 5.0f, 5.0f });
    host.button.triggerClick();
    // triggerClick only posts a message, so the click arrives once the message loop runs.
    pumpUntil ([&] { return clicks == 2; }, 1000);
    EXPECT_EQ (clicks, 2);
}

TEST (LedToolButton, APressTheHookConsumesNeverClicks)
{
    Host host ({ 38, 38, 24, 24 });
    TestWindow window (host, 100, 100);
    Pointer pointer (window);
    int clicks = 0, hooked = 0;
    host.button.onClick = [&] { ++clicks; };
    // Counts its calls and always returns true, which claims the press.
    host.button.mouseDownHook = [&] (const juce::MouseEvent&) { return ++hooked > 0; };

    pointer.press (host.button, { 12.0f, 12.0f });
    // Moves within the button and back, to show that dragging neither runs the hook again nor
    // revives the click.
    pointer.dragTo (host.button, { 14.0f, 12.0f });
    pointer.dragTo (host.button, { 12.0f, 12.0f });
    pointer.release (host.button, { 12.0f, 12.0f });
    EXPECT_EQ (hooked, 1);
    EXPECT_EQ (clicks, 0);

    // A hook that returns false lets the press through to the normal click.
    host.button.mouseDownHook = [] (const juce::MouseEvent&) { return false; };
    pointer.click (host.button, { 12.0f, 12.0f });
    EXPECT_EQ (clicks, 1);
}

TEST (LedToolButton, UsesTheButtonsOwnTooltip)
{
    LedToolButton button ("Undo");
    button.setTooltip ("Undo the last edit");
    // Goes through Component because TooltipWindow finds its text the same way, by a dynamic cast
    // from the component under the mouse.
    auto* client = dynamic_cast<juce::TooltipClient*> (static_cast<juce::Component*> (&button));
    ASSERT_NE (client, nullptr);
    EXPECT_EQ (client->getTooltip(), "Undo the last edit");
    juce::TooltipWindow tips (nullptr, 0);
    EXPECT_EQ (tips.getTipFor (button), "Undo the last edit");
}

// With an icon set and the LED on, only the empty size holds the glow back. The glow component
// still exists, but it stays hidden and has no image or margin.
TEST (LedToolButton, AZeroSizeButtonKeepsNoGlow)
{
    Host host ({ 10, 10, 0, 0 });
    host.button.setIcon (Icons::dot);
    host.button.setLedOn (true);
    EXPECT_FALSE (host.button.getGlowImage().isValid());
    EXPECT_EQ (host.button.getGlowMargin(), 0);
    ASSERT_NE (host.button.getGlowComponent(), nullptr);
    EXPECT_FALSE (host.button.getGlowComponent()->isVisible());
    EXPECT_EQ (paintToImage (host).getPixelAt (10, 10).getAlpha(), 0);
}

namespace
{
int alphaAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getAlpha();
}
} // namespace

TEST (LedToolButton, ALitGlowFadesOutPastTheButtonsBoundsInsteadOfEndingSquare)
{
    for (const auto mode : bothAppearances())
    {
        ScopedThemeMode theme (mode);
        SCOPED_TRACE (Theme::modeToString (mode));
        Host host ({ 38, 38, 24, 24 });
        host.button.setLabelText ("EDGE");

        EXPECT_EQ (alphaAt (paintToImage (host), 36, 50), 0) << "an unlit button has no glow";
        host.button.setLedOn (true);
        ASSERT_NE (host.button.getGlowComponent(), nullptr);
        EXPECT_TRUE (host.button.getGlowComponent()->isVisible());
        // The glow reaches 10 pixels past each side: 38 - 10 = 28 for the origin and 24 + 2 * 10 =
        // 44 for the size.
        EXPECT_EQ (host.button.getGlowComponent()->getBounds(), juce::Rectangle<int> (28, 28, 44, 44));
        const auto image = paintToImage (host);

        // Across the left edge the glow runs on with no step: a clipped glow drops to nothing at x 38.
        const auto inside = alphaAt (image, 38, 50);
        const auto outside = alphaAt (image, 37, 50);
        // Without this floor the next check would mean little: an inside value of 1 halves to 0,
        // which any outside value meets.
        EXPECT_GT (inside, 4);
        EXPECT_GE (outside, inside / 2);
        EXPECT_GT (alphaAt (image, 34, 50), 0);
        // Well left of x 28, where the glow component begins.
        EXPECT_EQ (alphaAt (image, 20, 50), 0);
        const auto glow = image.getPixelAt (34, 50);
        EXPECT_GT (glow.getBlue(), glow.getRed()) << "the glow takes the accent's hue";

        // The LED stays switched on, so the glow must vanish because of the disabling alone.
        host.button.setEnabled (false);
        EXPECT_FALSE (host.button.getGlowComponent()->isVisible());
        EXPECT_EQ (alphaAt (paintToImage (host), 37, 50), 0) << "a disabled button never glows";
    }
}

// The glow is a child of the button's parent, not of the button, so moves, reordering, hiding and
// removal do not reach it by themselves. Each step here changes the button and checks that the
// glow has followed.
TEST (LedToolButton, TheGlowFollowsTheButtonAndStaysBehindIt)
{
    juce::Component parent;
    parent.setSize (200, 100);
    parent.setVisible (true);
    auto button = std::make_unique<LedToolButton> ("Tool");
    button->setIcon (Icons::dot);
    parent.addAndMakeVisible (*button);
    button->setBounds (10, 10, 24, 24);
    button->setToggleState (true, juce::dontSendNotification);

    auto* glow = button->getGlowComponent();
    ASSERT_NE (glow, nullptr);
    EXPECT_TRUE (glow->isVisible());
    EXPECT_EQ (parent.getIndexOfChildComponent (glow) + 1, parent.getIndexOfChildComponent (button.get()));
    EXPECT_EQ (parent.getComponentAt (20, 20), button.get()) << "the glow takes no clicks";

    button->setBounds (100, 40, 24, 24);
    EXPECT_EQ (glow->getBounds(), juce::Rectangle<int> (90, 30, 44, 44));
    juce::Component other;
    parent.addAndMakeVisible (other);
    // The new sibling was added in front of both, so raising the button must bring the glow up
    // too, directly beneath it. False leaves the keyboard focus alone.
    button->toFront (false);
    EXPECT_EQ (parent.getIndexOfChildComponent (glow) + 1, parent.getIndexOfChildComponent (button.get()));

    button->setVisible (false);
    EXPECT_FALSE (glow->isVisible());
    button->setVisible (true);
    button->setToggleState (false, juce::dontSendNotification);
    EXPECT_FALSE (glow->isVisible());

    // Leaving the parent discards the glow, so the pointer taken earlier must not be used from
    // here on. The one child left is the other component.
    parent.removeChildComponent (button.get());
    EXPECT_EQ (button->getGlowComponent(), nullptr);
    EXPECT_EQ (parent.getNumChildComponents(), 1);
    // Destroys the button while it has neither parent nor glow, with the old parent still alive.
    button.reset();
}
