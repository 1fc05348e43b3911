/*
 * Paints the panel and the glowing background into images and compares single pixels with colours
 * worked out from the theme. Each test sets the appearance before it paints, since both the
 * painted and the expected colours depend on it. CountingPanel shows that the content hook ran,
 * and Owner lends the background a component whose size it follows. The background tests also
 * follow its cached image: painting creates it, a resize keeps it, and a change of theme drops it.
 */
#include "kit/ChromeBackground.h"
#include "kit/ChromePanel.h"
#include "tests/kit/Painting.h"

#include <gtest/gtest.h>

namespace
{
using namespace kestrovane::testing;

// Counts the calls of the content hook and draws nothing in it, so the pixels under test come from
// the panel's own fill.
struct CountingPanel final : ChromePanel
{
    using ChromePanel::ChromePanel;
    void paintContent (juce::Graphics&) override { ++contentPaints; }
    int contentPaints = 0;
};

// The expected fill of style 2: the surface tint, its alpha scaled by the theme's factor, laid
// over the panel colour.
juce::Colour surfaceOverPanel()
{
    return Theme::panelBase().overlaidWith (Theme::surfaceTint().withMultipliedAlpha (Theme::surfaceTintAlpha()));
}
} // namespace

TEST (ChromePanel, FillsByStyleInBothAppearancesAndAlwaysPaintsItsContent)
{
    struct Case
    {
        int style;
        // A function and not a colour, because the table is built before the loop sets an
        // appearance. Called inside the loop, it reads the theme that is current then.
        juce::Colour (*expected)();
    };
    const Case cases[] = {
        { 0, [] { return juce::Colour (0x00000000); } },
        { 1, [] { return Theme::panelBase(); } },
        { 2, [] { return surfaceOverPanel(); } },
    };
    for (const auto mode : bothAppearances())
    {
        ScopedThemeMode theme (mode);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (Theme::modeToString (mode) + " style " + juce::String (c.style));
            CountingPanel panel (c.style);
            panel.setSize (60, 40);
            const auto image = paintToImage (panel);
            // The middle of the 60 by 40 panel, far from its edges and corners.
            EXPECT_TRUE (coloursNear (image.getPixelAt (30, 20), c.expected()));
            // The panel is new for each case, so one paint must leave exactly 1, also for style 0,
            // which fills nothing.
            EXPECT_EQ (panel.contentPaints, 1);
        }
    }
}

TEST (ChromePanel, RoundsItsCornersOnlyForAPositiveRadius)
{
    ScopedThemeMode theme (Theme::ThemeMode::light);
    CountingPanel panel (1);
    panel.setSize (60, 40);

    panel.setCornerRadius (7.0f);
    // With a radius of 7 the corner's arc is centred on (7, 7). Even the nearest point of the
    // first pixel, (1, 1), is about 8.5 away, so the pixel gets no coverage at all.
    EXPECT_EQ (paintToImage (panel).getPixelAt (0, 0).getAlpha(), 0);

    panel.setCornerRadius (-3.0f);
    EXPECT_EQ (panel.getCornerRadius(), 0.0f);
    EXPECT_TRUE (coloursNear (paintToImage (panel).getPixelAt (0, 0), Theme::panelBase()));
}

namespace
{
// Hands itself to the background at construction and passes its paint calls on, as a real owner
// would.
struct Owner final : juce::Component
{
    Owner()
        : background (*this)
    {}
    void paint (juce::Graphics& g) override { background.paint (g); }
    ChromeBackground background;
};

int alphaAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getAlpha();
}
} // namespace

TEST (ChromeBackground, AnOwnerWithoutAreaGetsOnlyTheBackgroundColour)
{
    ScopedThemeMode theme (Theme::ThemeMode::light);
    Owner owner;
    owner.setSize (0, 50);
    // The owner is 0 pixels wide, so its background is painted into a separate image that has
    // pixels to look at.
    juce::Image image (juce::Image::ARGB, 10, 50, true);
    juce::Graphics g (image);
    owner.background.paint (g);
    EXPECT_FALSE (owner.background.getImage().isValid());
    EXPECT_TRUE (coloursNear (image.getPixelAt (5, 0), Theme::background(), 0));
}

TEST (ChromeBackground, GlowsFromTheTopAndMoreFlatlyFromTheBottomWithNothingBetween)
{
    for (const auto mode : bothAppearances())
    {
        ScopedThemeMode theme (mode);
        SCOPED_TRACE (Theme::modeToString (mode));
        Owner owner;
        owner.setSize (400, 200);
        owner.background.render();
        const auto& glow = owner.background.getImage();
        ASSERT_TRUE (glow.isValid());

        // Full strength at the middle of either edge, give or take half a step of dither.
        const auto full = Theme::glowStrength() * 255.0f;
        EXPECT_NEAR (alphaAt (glow, 200, 0), full, 1.5);
        EXPECT_NEAR (alphaAt (glow, 200, 199), full, 1.5);

        // The top lobe reaches 0.32 of the height down, the bottom one 4.1 times less far up.
        const auto lowerReach = 200.0f * 0.32f / std::sqrt (4.1f);
        EXPECT_GT (alphaAt (glow, 200, 30), 0);
        EXPECT_EQ (alphaAt (glow, 200, 70), 0);
        EXPECT_GT (alphaAt (glow, 200, 200 - (int) (lowerReach / 2.0f)), 0);
        EXPECT_EQ (alphaAt (glow, 200, 200 - (int) lowerReach - 4), 0);
        // The rows between both lobes, from 64 to just before 200 - 31.6 = 168.4. Every seventh
        // column is enough to find a stray glow.
        for (int y = 64; y < 168; ++y)
            for (int x = 0; x < 400; x += 7)
                ASSERT_EQ (alphaAt (glow, x, y), 0) << x << ", " << y;

        // Nothing anywhere exceeds the strength plus the dither's half step.
        int brightest = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 400; ++x)
                brightest = juce::jmax (brightest, alphaAt (glow, x, y));
        EXPECT_LE (brightest, (int) std::ceil (full + 0.5f));
    }
}

TEST (ChromeBackground, KeepsItsImageStretchedAfterAResizeUntilTheThemeChanges)
{
    ScopedThemeMode theme (Theme::ThemeMode::light);
    Owner owner;
    owner.setSize (200, 100);
    paintToImage (owner);
    // Comparing two juce::Image objects tells whether they share the same pixel data, not whether
    // they look alike. Holding this one therefore shows later whether the background rendered
    // anew.
    const auto first = owner.background.getImage();
    ASSERT_TRUE (first.isValid());
    paintToImage (owner);
    EXPECT_TRUE (owner.background.getImage() == first) << "the same size must reuse the cached image";

    owner.setSize (400, 200);
    const auto stretched = paintToImage (owner);
    EXPECT_TRUE (owner.background.getImage() == first);
    EXPECT_FALSE (coloursNear (stretched.getPixelAt (200, 0), Theme::background(), 0)) << "the glow is drawn stretched";

    // The image must be gone before anything is painted; the next paint then renders at the
    // current 400 by 200 and not at the first size.
    Theme::setMode (Theme::ThemeMode::dark);
    EXPECT_FALSE (owner.background.getImage().isValid());
    paintToImage (owner);
    EXPECT_EQ (owner.background.getImage().getWidth(), 400);
    EXPECT_EQ (owner.background.getImage().getHeight(), 200);
}
