#include "kit/ToolHelpTip.h"
#include "tests/kit/Painting.h"

#include <gtest/gtest.h>

namespace
{
using namespace kestrovane::testing;

const juce::String body = "Drag from one inflexion to another to join them with an edge. Hold Shift to keep "
                          "the tool after the first edge, and press Escape to stop.";

// The lowest row holding body ink: text pixels below the separator whose colour is the text colour.
int lowestBodyInk (const juce::Image& image)
{
    for (int y = image.getHeight() - 1; y > 31; --y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getBrightness() < 0.5f && image.getPixelAt (x, y).getAlpha() > 200)
                return y;
    return -1;
}
} // namespace

TEST (ToolHelpTip, AnEmptyBodyIs51High)
{
    ToolHelpTip tip;
    tip.setContent ("Edge", {});
    EXPECT_EQ (tip.getIdealHeight (200), 51);
    EXPECT_EQ (tip.getIdealHeight (10), 51);
}

TEST (ToolHelpTip, NarrowTipsStillWrapAtForty)
{
    ToolHelpTip tip;
    tip.setContent ("Edge", body);
    EXPECT_EQ (ToolHelpTip::bodyWidth (30), 40);
    EXPECT_EQ (tip.getIdealHeight (30), tip.getIdealHeight (10));
    EXPECT_GT (tip.getIdealHeight (30), tip.getIdealHeight (300));
}

TEST (ToolHelpTip, TheIdealHeightHoldsEveryPaintedLine)
{
    // At any width the body must end above the 13-px bottom margin of its ideal height; measured and
    // painted at different wrap widths, some width gains a painted line that the height lacks.
    ScopedThemeMode theme (Theme::ThemeMode::light);
    ToolHelpTip tip;
    tip.setContent ("Edge tool", body);
    for (int width = 80; width <= 320; ++width)
    {
        SCOPED_TRACE (width);
        tip.setSize (width, tip.getIdealHeight (width));
        const auto image = paintToImage (tip);
        const auto lowest = lowestBodyInk (image);
        ASSERT_GT (lowest, 38);
        ASSERT_LE (lowest, tip.getHeight() - 12);
    }
}

TEST (ToolHelpTip, LetsTheMouseThrough)
{
    ToolHelpTip tip;
    tip.setSize (200, 80);
    EXPECT_EQ (tip.getComponentAt (20, 20), nullptr);
}
