/*
 * Builds icons with makeIcon by index and inspects each result as a JUCE path: its geometry, its
 * invisible fill and its stroke. Indices 0 to 17 are the set, and 18 must give an empty path that
 * paints nothing. A tool button is checked through its icon factory, and the last test draws the
 * set in both appearances and saves a sheet of each.
 */
#include "app/AppIcons.h"
#include "kit/LedToolButton.h"
#include "tests/app/Screenshots.h"
#include "tests/kit/Painting.h"

#include <gtest/gtest.h>

namespace
{
using namespace kestrovane;
using namespace kestrovane::testing;

// The reference points into the drawable, so the owner must outlive its use; a temporary icon
// lasts until the end of the full expression that reads it.
const juce::DrawablePath& asPath (const std::unique_ptr<juce::Drawable>& drawable)
{
    const auto* path = dynamic_cast<const juce::DrawablePath*> (drawable.get());
    EXPECT_NE (path, nullptr);
    return *path;
}
} // namespace

TEST (AppIcons, EveryIconIsAnUnfilledRoundStrokeInTheGivenColour)
{
    const auto colour = juce::Colour (0xff123456);
    for (int i = 0; i <= 17; ++i)
    {
        SCOPED_TRACE (i);
        const auto drawable = makeIcon (static_cast<Icon> (i), colour);
        const auto& path = asPath (drawable);
        EXPECT_FALSE (path.getPath().isEmpty());
        EXPECT_TRUE (path.getFill().isInvisible());
        EXPECT_EQ (path.getStrokeFill().colour, colour);
        const auto& stroke = path.getStrokeType();
        EXPECT_FLOAT_EQ (stroke.getStrokeThickness(), 1.5f);
        EXPECT_EQ (stroke.getJointStyle(), juce::PathStrokeType::curved);
        EXPECT_EQ (stroke.getEndStyle(), juce::PathStrokeType::rounded);
        // Drawn in the 24-unit box: the figures' points stay inside it.
        const auto bounds = path.getPath().getBoundsTransformed ({});
        // One unit of slack on each side, so coordinates may run from -1 to 25. The bounds are
        // those of the path itself, without the width of its stroke.
        EXPECT_TRUE (juce::Rectangle<float> (-1.0f, -1.0f, 26.0f, 26.0f).contains (bounds)) << bounds.toString();
    }
}

TEST (AppIcons, AnIndexBeyondTheSetDrawsNothing)
{
    const auto drawable = makeIcon (static_cast<Icon> (18), juce::Colours::red);
    EXPECT_TRUE (asPath (drawable).getPath().isEmpty());
    // Starts fully transparent, so a nonzero alpha afterwards can come from the icon alone.
    juce::Image image (juce::Image::ARGB, 24, 24, true);
    juce::Graphics g (image);
    drawable->drawWithin (g, { 0.0f, 0.0f, 24.0f, 24.0f }, juce::RectanglePlacement::centred, 1.0f);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
}

TEST (AppIcons, AButtonRebuildsItsIconInItsStateColour)
{
    LedToolButton button ("Axis");
    setIcon (button, Icon::axis);
    ASSERT_TRUE (button.getIconFactory());
    const auto drawable = button.getIconFactory() (juce::Colours::orange);
    EXPECT_EQ (asPath (drawable).getStrokeFill().colour, juce::Colours::orange);
    EXPECT_EQ (asPath (drawable).getPath().toString(),
               asPath (makeIcon (Icon::axis, juce::Colours::orange)).getPath().toString());
}

TEST (AppIcons, SheetInBothAppearances)
{
    for (const auto mode : bothAppearances())
    {
        ScopedThemeMode theme (mode);
        constexpr int cell = 48;
        juce::Image image (juce::Image::ARGB, cell * 9, cell * 2, true);
        juce::Graphics g (image);
        g.fillAll (Theme::background());
        for (int i = 0; i <= 17; ++i)
        {
            // Nine cells to a row: icon 10 falls in column 1 of row 1, at (48, 48), and the inset
            // of 12 leaves a 24-pixel square at (60, 60).
            const auto box =
                juce::Rectangle<float> ((float) (i % 9 * cell), (float) (i / 9 * cell), (float) cell, (float) cell)
                    .reduced (12.0f);
            makeIcon (static_cast<Icon> (i), Theme::textStrong())
                ->drawWithin (g, box, juce::RectanglePlacement::centred, 1.0f);
        }
        saveScreenshot (image, "app-icons-" + appearanceName (mode) + ".png");
    }
}
