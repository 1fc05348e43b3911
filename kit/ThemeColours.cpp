/*
 * Turns the current mode into colours: palette() picks one of two fixed records, and the getters
 * derive their result from it at the moment of the call. Text shades are one ink at different
 * alphas taken from the metrics, while control states go through colourForRole, which follows
 * different rules in dark and light. LED colours start from the caller's own colour and do not
 * consult the palette. The fill helpers at the end paint a path with the panel or surface colour.
 */
#include "kit/Theme.h"

namespace Theme
{
namespace
{
RoleColours roles (juce::uint32 base, juce::uint32 contrast, juce::uint32 accentColour)
{
    return { juce::Colour (base), juce::Colour (contrast), juce::Colour (accentColour) };
}

const Palette& darkPalette()
{
    // Built on the first call and kept until exit, so references to it stay valid. The well fill
    // has alpha 0 here, so painting with it leaves no mark in dark mode.
    static const Palette p { .background = juce::Colour (0xff0e1111),
                             .surfaceTint = juce::Colour (0xffffffff),
                             .surfaceTintAlpha = 0.1f,
                             .panelBase = juce::Colour (0xff000000),
                             .wellFill = juce::Colour (0x00000000),
                             .floatingFill = juce::Colour (0xff000000),
                             .floatingAlpha = 0.4f,
                             .glow = juce::Colour (0xffffffff),
                             .glowStrength = 0.02f,
                             .accent = juce::Colour (0xff2fe3f5),
                             .buttonRoles = roles (0xffe8f0f8, 0xffffffff, 0xff2fe3f5),
                             .cogRoles = roles (0xffe8f0f8, 0xffffffff, 0xff2fe3f5),
                             .tabRoles = roles (0xffe8f0f8, 0xffffffff, 0xff2fe3f5),
                             .backdrop = juce::Colour (0xff0e1111),
                             .text = juce::Colour (0xffe8f0f8),
                             .shadowAlpha = 0.12f };
    return p;
}

const Palette& lightPalette()
{
    // The backdrop is the one translucent colour in this record: alpha 0x99 is 153 of 255, or 60
    // percent.
    static const Palette p { .background = juce::Colour (0xffeeeeee),
                             .surfaceTint = juce::Colour (0xfff1f4f5),
                             .surfaceTintAlpha = 0.48f,
                             .panelBase = juce::Colour (0xfffcfcfc),
                             .wellFill = juce::Colour (0xfffcfcfc),
                             .floatingFill = juce::Colour (0xfffcfcfc),
                             .floatingAlpha = 0.84f,
                             .glow = juce::Colour (0xff75898e),
                             .glowStrength = 0.1f,
                             .accent = juce::Colour (0xff0091b3),
                             .buttonRoles = roles (0xff90a1b9, 0xff000000, 0xff0091b3),
                             .cogRoles = roles (0xff90a1b9, 0xff000000, 0xff0091b3),
                             .tabRoles = roles (0xff90a1b9, 0xff000000, 0xff0091b3),
                             .backdrop = juce::Colour (0x99eeeeee),
                             .text = juce::Colour (0xff0f172b),
                             .shadowAlpha = 0.08f };
    return p;
}

juce::Colour textWithAlpha (float alpha)
{
    // Replaces the ink's own alpha rather than scaling it; the limit keeps the value in the 0 to 1
    // range that withAlpha expects.
    return palette().text.withAlpha (juce::jlimit (0.0f, 1.0f, alpha));
}
} // namespace

const Palette& palette()
{
    // The mode is asked for at each call, so a reference held across a theme change still points
    // at the old palette.
    return isDark() ? darkPalette() : lightPalette();
}

juce::Colour background()
{
    return palette().background;
}
juce::Colour surfaceTint()
{
    return palette().surfaceTint;
}
float surfaceTintAlpha()
{
    return palette().surfaceTintAlpha;
}
juce::Colour panelBase()
{
    return palette().panelBase;
}
juce::Colour wellFill()
{
    return palette().wellFill;
}
juce::Colour floatingFill()
{
    return palette().floatingFill;
}
float floatingAlpha()
{
    return palette().floatingAlpha;
}
juce::Colour glow()
{
    return palette().glow;
}
float glowStrength()
{
    return palette().glowStrength;
}
juce::Colour accent()
{
    return palette().accent;
}
juce::Colour backdrop()
{
    return palette().backdrop;
}
juce::Colour text()
{
    return palette().text;
}

juce::Colour panelFill (float amount)
{
    const auto& p = palette();
    // The amount scales the tint's alpha, not the result's: the background is opaque, so the fill
    // is too. In dark mode an amount of 2 lays white at 0.1 * 2 = 0.2 over the background, lifting
    // its red channel from 14 to about 62.
    return p.background.overlaidWith (p.surfaceTint.withMultipliedAlpha (p.surfaceTintAlpha * amount));
}

juce::Colour textStrong()
{
    return textWithAlpha (metrics().textAlphaStrong);
}
juce::Colour textNormal()
{
    return textWithAlpha (metrics().textAlphaNormal);
}
juce::Colour textSoft()
{
    return textWithAlpha (metrics().textAlphaSoft);
}
juce::Colour textMuted()
{
    return textWithAlpha (metrics().textAlphaMuted);
}
juce::Colour textFaint()
{
    return textWithAlpha (metrics().textAlphaFaint);
}
juce::Colour textGhost()
{
    return textWithAlpha (metrics().textAlphaGhost);
}
juce::Colour textHover()
{
    return textWithAlpha (metrics().textAlphaHover);
}
juce::Colour textHoverSoft()
{
    return textWithAlpha (metrics().textAlphaHoverSoft);
}

juce::Colour shade (float amount)
{
    // An amount of 1 gives black at 0.12 in dark mode and 0.08 in light. An amount of 10 would
    // give 1.2 in dark mode and is held at 1.
    return juce::Colours::black.withAlpha (juce::jlimit (0.0f, 1.0f, amount * palette().shadowAlpha));
}

juce::Colour colourForRole (const RoleColours& roles, ColourRole role)
{
    // The two lit states are settled first because they are the same in both modes.
    if (role == ColourRole::active)
        return roles.accent;
    if (role == ColourRole::activeMuted)
        return roles.accent.withAlpha (0.733f);

    // The branch follows the current mode, not the roles passed in, so these should come from the
    // palette in force. In dark mode the states differ mainly in opacity.
    if (isDark())
    {
        switch (role)
        {
            case ColourRole::disabled:
                return roles.base.withAlpha (0.26f);
            case ColourRole::normal:
                return roles.base.withAlpha (0.58f);
            case ColourRole::highlighted:
                return roles.contrast.withAlpha (0.92f);
            default:
                return roles.base;
        }
    }

    // In light mode the ink is mixed towards the contrast colour instead. With the palette's base,
    // whose red is 144, and black, normal comes to about 79 and highlighted to about 50; disabled
    // is the normal ink at 0.45 alpha.
    const auto muted = roles.base.interpolatedWith (roles.contrast, 0.45f);
    switch (role)
    {
        case ColourRole::disabled:
            return muted.withAlpha (0.45f);
        case ColourRole::normal:
            return muted;
        case ColourRole::highlighted:
            return roles.base.interpolatedWith (roles.contrast, 0.65f);
        default:
            return roles.base;
    }
}

juce::Colour buttonColour (ColourRole role)
{
    return colourForRole (palette().buttonRoles, role);
}
juce::Colour cogColour (ColourRole role)
{
    return colourForRole (palette().cogRoles, role);
}
juce::Colour tabColour (ColourRole role)
{
    return colourForRole (palette().tabRoles, role);
}
juce::Colour buttonDisabled()
{
    return buttonColour (ColourRole::disabled);
}
juce::Colour buttonNormal()
{
    return buttonColour (ColourRole::normal);
}
juce::Colour buttonHighlighted()
{
    return buttonColour (ColourRole::highlighted);
}
juce::Colour buttonActive()
{
    return buttonColour (ColourRole::active);
}
juce::Colour cogDisabled()
{
    return cogColour (ColourRole::disabled);
}
juce::Colour cogActiveMuted()
{
    return cogColour (ColourRole::activeMuted);
}
juce::Colour tabActive()
{
    return palette().tabRoles.accent;
}
juce::Colour tabActiveText()
{
    // At full amount contrasting gives plain black or white, depending on how bright the accent
    // is; the bright dark-mode accent gets black.
    return tabActive().contrasting (1.0f);
}

juce::Colour ledDisabled (juce::Colour c)
{
    // The LED states are steps of brightness: 0.34, 0.62, 0.85 and then the colour unchanged.
    // Disabled also loses saturation, so it looks greyer as well as darker.
    return c.withMultipliedBrightness (0.34f).withMultipliedSaturation (0.6f);
}
juce::Colour ledNormal (juce::Colour c)
{
    return c.withMultipliedBrightness (0.62f);
}
juce::Colour ledHighlighted (juce::Colour c)
{
    return c.withMultipliedBrightness (0.85f);
}
juce::Colour ledActive (juce::Colour c)
{
    return c;
}

juce::Colour ledGlow (juce::Colour c)
{
    const auto& m = metrics();
    // The alpha comes last and replaces whatever the caller's colour had, so a translucent LED
    // colour glows as strongly as an opaque one.
    return c.withMultipliedSaturation (m.ledGlowSaturation).brighter (0.12f).withAlpha (m.ledGlowAlpha);
}

void fillPanel (juce::Graphics& g, const juce::Path& path)
{
    // Leaves its colour set on the graphics context, as fillSurface does, so set your own before
    // drawing on.
    g.setColour (panelBase());
    g.fillPath (path);
}

void fillSurface (juce::Graphics& g, const juce::Path& path)
{
    // Translucent, so overlapping fills add up: in dark mode two layers of 0.1 white cover about
    // 0.19.
    g.setColour (surfaceTint().withMultipliedAlpha (surfaceTintAlpha()));
    g.fillPath (path);
}
} // namespace Theme
