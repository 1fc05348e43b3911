#include "kit/Theme.h"
#include "tests/kit/IconSet.h"

#include <gtest/gtest.h>

namespace
{
using kestrovane::testing::iconSet;

juce::Image render (const juce::Drawable& icon, int size)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    icon.drawWithin (g, { 0.0f, 0.0f, (float) size, (float) size }, juce::RectanglePlacement::centred, 1.0f);
    return image;
}

// Columns and rows holding any pixel at least this opaque (by default half covered).
juce::Rectangle<int> inkBounds (const juce::Image& image, int minimumAlpha = 128)
{
    juce::Rectangle<int> bounds;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() >= minimumAlpha)
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                          : bounds.getUnion (juce::Rectangle<int> (x, y, 1, 1));
    return bounds;
}

const auto& iconNamed (const char* name)
{
    for (const auto& entry : iconSet())
        if (juce::String (entry.name) == name)
            return entry;
    throw std::logic_error ("no such icon");
}
} // namespace

TEST (Icons, EveryIconSpansExactlyItsViewBoxInBothAppearances)
{
    for (const auto mode : { Theme::ThemeMode::light, Theme::ThemeMode::dark })
    {
        Theme::setMode (mode);
        for (const auto& entry : iconSet())
        {
            SCOPED_TRACE (Theme::modeToString (mode) + " " + entry.name);
            const auto icon = entry.factory (Theme::text());
            ASSERT_NE (icon, nullptr);
            // Strokes included: a shape reaching past the view box would widen these bounds.
            const auto bounds = icon->getDrawableBounds();
            EXPECT_FLOAT_EQ (bounds.getX(), 0.0f);
            EXPECT_FLOAT_EQ (bounds.getY(), 0.0f);
            EXPECT_FLOAT_EQ (bounds.getWidth(), entry.viewBoxSize);
            EXPECT_FLOAT_EQ (bounds.getHeight(), entry.viewBoxSize);
            EXPECT_FALSE (inkBounds (render (*icon, 24), 1).isEmpty()) << "draws nothing";
        }
    }
    Theme::setMode (Theme::ThemeMode::system);
}

TEST (Icons, SmallShapeStaysSmallInItsBox)
{
    // The dot has radius 8.5 of 12: in a 48-pixel box it is 34 pixels wide, centred, not stretched to 48.
    const auto ink = inkBounds (render (*Icons::dot (juce::Colours::white), 48));
    EXPECT_NEAR (ink.getWidth(), 34, 1);
    EXPECT_NEAR (ink.getHeight(), 34, 1);
    EXPECT_NEAR (ink.getCentreX(), 24, 1);
    EXPECT_NEAR (ink.getCentreY(), 24, 1);

    // The same through a component placed in a box, as a button places its drawable.
    juce::Component holder;
    holder.setSize (48, 48);
    auto icon = Icons::menuCompact (juce::Colours::white);
    holder.addAndMakeVisible (*icon);
    icon->setTransformToFit ({ 0.0f, 0.0f, 48.0f, 48.0f }, juce::RectanglePlacement::centred);
    const auto image = holder.createComponentSnapshot (holder.getLocalBounds(), true, 1.0f);
    // Lines from x 5 to 19 of 24, with round caps 0.75 long.
    const auto lines = inkBounds (image);
    EXPECT_NEAR (lines.getX(), (5 - 0.75) * 2, 1.5);
    EXPECT_NEAR (lines.getRight(), (19 + 0.75) * 2, 1.5);
}

TEST (Icons, ShapesHaveTheirHolesAndFills)
{
    struct Probe
    {
        const char* icon;
        float x, y; // in view box units
        bool ink;
    };
    const Probe probes[] = {
        { "cog", 12, 12, false },         { "cog", 12, 4.5f, true },           { "dot", 12, 12, true },
        { "dot", 2, 2, false },           { "deleteCircle", 600, 600, false }, { "deleteCircle", 600, 180, true },
        { "textFrame", 300, 700, false }, { "textFrame", 200, 600, true },     { "textFrame", 600, 650, true },
        { "infinity", 330, 600, false },  { "infinity", 870, 600, false },     { "infinity", 600, 600, true },
        { "themeToggle", 15, 12, true },  { "themeToggle", 9, 12, false },     { "lifebuoy", 12, 12, false },
        { "pause", 600, 600, false },     { "pause", 400, 600, true },         { "brush", 600, 600, true },
        { "chartArea", 20, 17, true },    { "chartLine", 20, 17, false },
    };
    constexpr int size = 240;
    for (const auto& p : probes)
    {
        const auto& entry = iconNamed (p.icon);
        SCOPED_TRACE (juce::String (p.icon) + " at " + juce::String (p.x) + ", " + juce::String (p.y));
        const auto image = render (*entry.factory (juce::Colours::white), size);
        const auto scale = (float) size / entry.viewBoxSize;
        const auto alpha = image.getPixelAt ((int) (p.x * scale), (int) (p.y * scale)).getAlpha();
        if (p.ink)
            EXPECT_GT (alpha, 40);
        else
            EXPECT_EQ (alpha, 0);
    }
}

TEST (Icons, EvenOddRuleCutsTheOverlaps)
{
    // The frame of textFrame is two nested squares: filled with the non-zero rule the inside is solid.
    const juce::String square = "M100 100H1100V1100H100ZM300 300H900V900H300Z";
    const auto evenOdd = render (*createPathIcon1 (square, juce::Colours::white, 1200, true), 120);
    const auto nonZero = render (*createPathIcon1 (square, juce::Colours::white, 1200, false), 120);
    EXPECT_EQ (evenOdd.getPixelAt (60, 60).getAlpha(), 0);
    EXPECT_EQ (nonZero.getPixelAt (60, 60).getAlpha(), 255);
    EXPECT_EQ (evenOdd.getPixelAt (20, 60).getAlpha(), 255);
}

TEST (Icons, ColourReachesEveryPaintedPart)
{
    // Half-transparent ink: the line keeps the colour's alpha, the area multiplies it by its own factor.
    const auto colour = juce::Colour (0x80ffffff);
    const auto shade = render (*Icons::chartLineShade (colour), 240);
    EXPECT_NEAR (shade.getPixelAt (195, 65).getAlpha(), 128, 2);
    EXPECT_NEAR (shade.getPixelAt (195, 99).getAlpha(), juce::roundToInt (128 * 0.330025), 2);

    // Transparent ink leaves nothing, the half disc of the toggle included.
    EXPECT_TRUE (inkBounds (render (*Icons::themeToggle (juce::Colours::transparentBlack), 48), 1).isEmpty());
    const auto toggle = render (*Icons::themeToggle (juce::Colour (0xff336699)), 48);
    EXPECT_EQ (toggle.getPixelAt (30, 24), juce::Colour (0xff336699));
}

TEST (Icons, TextThatDoesNotParseGivesNoIcon)
{
    const auto white = juce::Colours::white;
    EXPECT_EQ (createOutlineIcon ("<path d=\"M0 0L5 5\"", white), nullptr);
    EXPECT_EQ (createFilledIcon ("<path d=\"M1 1", white), nullptr);
    EXPECT_EQ (createPathIcon ({ "M0 0\"/><x" }, white, 1200, false), nullptr);
    EXPECT_EQ (createMultiColourIcon ({ { "\"", 1.0f } }, white), nullptr);
    EXPECT_NE (createOutlineIcon ("", white), nullptr) << "an empty icon still parses";
}
