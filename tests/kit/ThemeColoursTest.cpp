/*
 * Pins the colours, alphas, metrics and mode names that Theme hands out. Most tests are tables:
 * each sets a mode, calls the getters and compares the results channel by channel with expected
 * ARGB values. Mode and style are global state in Theme, so tests that change them have to put
 * them back for whichever test runs next. One test also depends on no message manager having been
 * created earlier in the process.
 */
#include "kit/Theme.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// JUCE mixes colours in 8-bit steps, so a mixed channel may land a step or two from the exact value.
void expectColourNear (juce::Colour actual, juce::uint32 expected, int tolerance)
{
    // Expected values are 0xAARRGGBB. Each channel is checked by itself, and a tolerance of 0 asks
    // for an exact match; a failure prints the whole actual colour.
    const auto e = juce::Colour (expected);
    EXPECT_NEAR (actual.getAlpha(), e.getAlpha(), tolerance) << actual.toDisplayString (true).toStdString();
    EXPECT_NEAR (actual.getRed(), e.getRed(), tolerance) << actual.toDisplayString (true).toStdString();
    EXPECT_NEAR (actual.getGreen(), e.getGreen(), tolerance) << actual.toDisplayString (true).toStdString();
    EXPECT_NEAR (actual.getBlue(), e.getBlue(), tolerance) << actual.toDisplayString (true).toStdString();
}

// Returns Theme to system mode after each test, even one stopped early by a failed ASSERT.
class ThemeColours : public ::testing::Test
{
protected:
    void TearDown() override { Theme::setMode (Theme::ThemeMode::system); }
};
} // namespace

TEST_F (ThemeColours, RoleColoursFollowTheAppearance)
{
    using Theme::ColourRole;
    struct Case
    {
        Theme::ThemeMode mode;
        ColourRole role;
        juce::uint32 expected;
        int tolerance;
    };
    // Worked for normal in light mode: 0x90 is 144, 144 * 0.55 = 79.2, giving 0x4f; highlighted
    // keeps 0.35, so 50.4 gives 0x32. The casts to 7 and -1 stand for roles outside the enum: dark
    // then gives its normal colour at full alpha, and light gives the base without any mixing
    // towards black.
    const Case cases[] = {
        { Theme::ThemeMode::dark, ColourRole::disabled, 0x42e8f0f8, 0 },
        { Theme::ThemeMode::dark, ColourRole::normal, 0x94e8f0f8, 0 },
        { Theme::ThemeMode::dark, ColourRole::highlighted, 0xebffffff, 0 },
        { Theme::ThemeMode::dark, ColourRole::active, 0xff2fe3f5, 0 },
        { Theme::ThemeMode::dark, ColourRole::activeMuted, 0xbb2fe3f5, 0 },
        { Theme::ThemeMode::dark, static_cast<ColourRole> (7), 0xffe8f0f8, 0 },
        // Light: 0.45 of the way from base 90a1b9 to black, then 0.65 of the way for highlighted.
        { Theme::ThemeMode::light, ColourRole::disabled, 0x734f5966, 1 },
        { Theme::ThemeMode::light, ColourRole::normal, 0xff4f5966, 1 },
        { Theme::ThemeMode::light, ColourRole::highlighted, 0xff323841, 1 },
        { Theme::ThemeMode::light, ColourRole::active, 0xff0091b3, 0 },
        { Theme::ThemeMode::light, ColourRole::activeMuted, 0xbb0091b3, 0 },
        { Theme::ThemeMode::light, static_cast<ColourRole> (-1), 0xff90a1b9, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (Theme::modeToString (c.mode) + " role " + juce::String ((int) c.role));
        Theme::setMode (c.mode);
        // Buttons, cogs and tabs share one mapping from role to colour, so a single expected value
        // serves all three.
        expectColourNear (Theme::buttonColour (c.role), c.expected, c.tolerance);
        expectColourNear (Theme::cogColour (c.role), c.expected, c.tolerance);
        expectColourNear (Theme::tabColour (c.role), c.expected, c.tolerance);
    }
}

TEST_F (ThemeColours, GettersReadThePaletteOfTheCurrentMode)
{
    struct Case
    {
        const char* name;
        // A std::function, so that rows can hold a plain getter or a lambda that fixes the
        // argument of panelFill or shade.
        std::function<juce::Colour()> getter;
        juce::uint32 dark;
        juce::uint32 light;
        int tolerance;
    };
    // The shade rows show the scaling and its limits. In light mode a factor of 1 gives alpha 0x14
    // (20) and 10 gives 0xcc (204), which is 0.08 and 0.8 of 255, so the factor is applied before
    // rounding. In dark mode ten times 0x1f would pass 255 and is held at 0xff, and a negative
    // factor is held at 0. For panelFill (1) in light mode, red goes from 0xee (238) by 0.48 of
    // the 3 steps to 0xf1, about 239.4, hence 0xef.
    const Case cases[] = {
        { "background", Theme::background, 0xff0e1111, 0xffeeeeee, 0 },
        { "surfaceTint", Theme::surfaceTint, 0xffffffff, 0xfff1f4f5, 0 },
        { "panelBase", Theme::panelBase, 0xff000000, 0xfffcfcfc, 0 },
        { "wellFill", Theme::wellFill, 0x00000000, 0xfffcfcfc, 0 },
        { "floatingFill", Theme::floatingFill, 0xff000000, 0xfffcfcfc, 0 },
        { "glow", Theme::glow, 0xffffffff, 0xff75898e, 0 },
        { "accent", Theme::accent, 0xff2fe3f5, 0xff0091b3, 0 },
        { "backdrop", Theme::backdrop, 0xff0e1111, 0x99eeeeee, 0 },
        { "text", Theme::text, 0xffe8f0f8, 0xff0f172b, 0 },
        { "textStrong", Theme::textStrong, 0xf2e8f0f8, 0xf20f172b, 0 },
        { "textMuted", Theme::textMuted, 0x73e8f0f8, 0x730f172b, 0 },
        { "textGhost", Theme::textGhost, 0x08e8f0f8, 0x080f172b, 0 },
        { "buttonNormal", Theme::buttonNormal, 0x94e8f0f8, 0xff4f5966, 1 },
        { "cogDisabled", Theme::cogDisabled, 0x42e8f0f8, 0x734f5966, 1 },
        { "cogActiveMuted", Theme::cogActiveMuted, 0xbb2fe3f5, 0xbb0091b3, 0 },
        { "tabActive", Theme::tabActive, 0xff2fe3f5, 0xff0091b3, 0 },
        // Both accents are perceived as bright (0.507 for the light one), so black stands out on them.
        { "tabActiveText", Theme::tabActiveText, 0xff000000, 0xff000000, 0 },
        // The tint over the background: white at 0.1 in dark, f1f4f5 at 0.48 in light.
        { "panelFill (1)", [] { return Theme::panelFill (1.0f); }, 0xff272a2a, 0xffeff1f1, 2 },
        { "panelFill (0)", [] { return Theme::panelFill (0.0f); }, 0xff0e1111, 0xffeeeeee, 0 },
        { "shade (1)", [] { return Theme::shade (1.0f); }, 0x1f000000, 0x14000000, 0 },
        { "shade (10)", [] { return Theme::shade (10.0f); }, 0xff000000, 0xcc000000, 0 },
        { "shade (-1)", [] { return Theme::shade (-1.0f); }, 0x00000000, 0x00000000, 0 },
    };
    // Runs the whole table once per mode, so a getter that kept a colour from the previous mode
    // would fail in the second pass.
    for (const auto mode : { Theme::ThemeMode::dark, Theme::ThemeMode::light })
    {
        Theme::setMode (mode);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (Theme::modeToString (mode) + " " + c.name);
            expectColourNear (c.getter(), mode == Theme::ThemeMode::dark ? c.dark : c.light, c.tolerance);
        }
    }
}

TEST_F (ThemeColours, AlphasOfThePaletteFollowTheMode)
{
    // These are floats, compared directly rather than through an 8-bit channel. The tint alphas
    // 0.1 and 0.48 are the shares the panelFill (1) row above is worked out with.
    Theme::setMode (Theme::ThemeMode::dark);
    EXPECT_FLOAT_EQ (Theme::surfaceTintAlpha(), 0.1f);
    EXPECT_FLOAT_EQ (Theme::floatingAlpha(), 0.4f);
    EXPECT_FLOAT_EQ (Theme::glowStrength(), 0.02f);
    Theme::setMode (Theme::ThemeMode::light);
    EXPECT_FLOAT_EQ (Theme::surfaceTintAlpha(), 0.48f);
    EXPECT_FLOAT_EQ (Theme::floatingAlpha(), 0.84f);
    EXPECT_FLOAT_EQ (Theme::glowStrength(), 0.1f);
}

TEST_F (ThemeColours, BeforeAMessageLoopExistsSystemModeCountsAsDark)
{
    // Asks without creating a manager, since creating one here would undo the condition under
    // test. If an earlier test in the same process made one, this stops the test instead of
    // checking the wrong case.
    ASSERT_EQ (juce::MessageManager::getInstanceWithoutCreating(), nullptr);
    Theme::setMode (Theme::ThemeMode::system);
    EXPECT_TRUE (Theme::isDark());
    // The same value as the dark column for background above, so the palette as well as isDark has
    // resolved to dark.
    EXPECT_EQ (Theme::background(), juce::Colour (0xff0e1111));
}

TEST (ThemeStyle, BothStylesHoldTheSameMetricsAndAChangeNotifiesOnce)
{
    // Lives on the stack, so it has to be removed from Theme before the test ends.
    struct Counter final : Theme::Listener
    {
        void themeChanged() override { ++calls; }
        int calls = 0;
    } counter;
    Theme::addListener (&counter);

    // A copy, not a reference, so it still holds the metrics from before the style change.
    const auto first = Theme::metrics();
    Theme::setStyle (1);
    // Setting the style already in use must not notify, so the count stays at 1.
    Theme::setStyle (1);
    EXPECT_EQ (counter.calls, 1);
    EXPECT_EQ (Theme::getStyle(), 1);
    // Compares the whole struct byte by byte, so a field added to Metrics is covered without a
    // change here.
    EXPECT_EQ (std::memcmp (&first, &Theme::metrics(), sizeof (Theme::Metrics)), 0);
    EXPECT_EQ (Theme::buttonSize() + Theme::buttonGap(), 28);
    EXPECT_EQ (Theme::cogTurnMs(), 140);
    EXPECT_FLOAT_EQ (Theme::cogDragGain(), 1.2042773f);
    EXPECT_FLOAT_EQ (Theme::textAlphaHoverSoft(), 0.06f);

    // Restores the style for later tests and is a real change, hence the second notification.
    Theme::setStyle (0);
    EXPECT_EQ (counter.calls, 2);
    Theme::removeListener (&counter);
}

TEST (ThemeMode, TextsAndParsing)
{
    EXPECT_EQ (Theme::modeToString (Theme::ThemeMode::light), "light");
    EXPECT_EQ (Theme::modeToString (Theme::ThemeMode::dark), "dark");
    EXPECT_EQ (Theme::modeToString (Theme::ThemeMode::system), "system");
    // A value outside the enum reads as system, the same fallback the parser uses for text it
    // doesn't know.
    EXPECT_EQ (Theme::modeToString (static_cast<Theme::ThemeMode> (5)), "system");

    struct Case
    {
        const char* text;
        Theme::ThemeMode mode;
    };
    // Surrounding white space and letter case don't matter, but the rest has to match in full:
    // "dark mode" starts with a known name and still falls back to system.
    const Case cases[] = {
        { "light", Theme::ThemeMode::light },      { " Dark ", Theme::ThemeMode::dark },
        { "DARK", Theme::ThemeMode::dark },        { "\tLight\n", Theme::ThemeMode::light },
        { "system", Theme::ThemeMode::system },    { "dim", Theme::ThemeMode::system },
        { "dark mode", Theme::ThemeMode::system }, { "", Theme::ThemeMode::system },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (Theme::modeFromString (c.text), c.mode);
    }
}
