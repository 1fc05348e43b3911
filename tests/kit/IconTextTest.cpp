#include "kit/Icons.h"

#include <gtest/gtest.h>

TEST (IconText, ColourToSvgHexPutsAlphaLast)
{
    struct Case
    {
        juce::uint32 argb;
        const char* svg;
    };
    const Case cases[] = {
        { 0x00000000, "#00000000" }, { 0xffffffff, "#ffffffff" }, { 0xffff0000, "#ff0000ff" },
        { 0x80123456, "#12345680" }, { 0x01000000, "#00000001" }, { 0xff0f172b, "#0f172bff" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.svg);
        EXPECT_EQ (colourToSvgHex (juce::Colour (c.argb)), c.svg);
    }
}

TEST (IconText, CirclePathDataWritesFourQuarterArcs)
{
    EXPECT_EQ (circlePathData (12.0f, 12.0f, 8.5f),
               "M12.000 20.500c-4.694 0 -8.500 -3.806 -8.500 -8.500s3.806 -8.500 8.500 -8.500c4.694 0 8.500 3.806 "
               "8.500 8.500s-3.806 8.500 -8.500 8.500z");

    struct Case
    {
        float cx, cy, r;
    };
    const Case cases[] = { { 12.0f, 12.0f, 4.8f }, { 0.0f, 0.0f, 1.0f }, { -3.25f, 7.5f, 0.5f }, { 600, 600, 500 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (circlePathData (c.cx, c.cy, c.r).toStdString());
        const auto path = juce::Drawable::parseSVGPath (circlePathData (c.cx, c.cy, c.r));
        // Control points lie on the bounding square; three decimals leave at most half a thousandth.
        const auto bounds = path.getBounds();
        EXPECT_NEAR (bounds.getX(), c.cx - c.r, 0.001f);
        EXPECT_NEAR (bounds.getY(), c.cy - c.r, 0.001f);
        EXPECT_NEAR (bounds.getWidth(), 2 * c.r, 0.002f);
        EXPECT_NEAR (bounds.getHeight(), 2 * c.r, 0.002f);
        EXPECT_TRUE (path.contains (c.cx, c.cy));
        // A point just inside the rim on the diagonal, which a square would also contain, must be outside.
        EXPECT_FALSE (path.contains (c.cx + c.r * 0.75f, c.cy + c.r * 0.75f));
    }
}
