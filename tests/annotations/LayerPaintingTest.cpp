/*
 * Paints the layer into an image and reads single pixels back, so that lines, fills and opacities
 * are checked as numbers. The layer is not on screen: tests change the model or call the layer's
 * mouse and timer handlers directly, and then paint again. Live curves come from a timer callback
 * and the readout from the last mouse move, so those calls must precede the checks that depend on
 * them. The opacity and drawing mode tables, the number format and the checklist rows are static
 * and tested without a layer.
 */
#include "tests/annotations/LayerFixture.h"
#include "tests/kit/Painting.h"

#include <gtest/gtest.h>

namespace
{
using namespace annotation_testing;
using kestrovane::testing::paintToImage;
using kestrovane::testing::ScopedThemeMode;

struct PaintedLayer : LayerFixture
{
    // Paints afresh on each call, so a field changed on a record shows without a notification. The
    // position is cut to whole pixels, and alpha 0 means that nothing was painted there.
    int alphaAt (juce::Point<float> point)
    {
        return paintToImage (layer).getPixelAt ((int) point.x, (int) point.y).getAlpha();
    }
};

// A step outside the table takes the row at the nearer end: 7 reads like 5, and -1 like 0. The
// floats can be compared exactly because they are table values, not results of a calculation.
TEST (AnnotationLayerTables, OpacityAndDrawingModeRowsAreClamped)
{
    struct Case
    {
        int step;
        float opacity;
    };
    for (const auto& c :
         { Case { 0, 0.9f }, Case { 3, 0.25f }, Case { 5, 0.05f }, Case { 7, 0.05f }, Case { -1, 0.9f } })
        EXPECT_EQ (AnnotationLayer::snapshotOpacityFor (c.step).opacity, c.opacity) << c.step;
    // The label says 100%, but the opacity of this step is 0.9.
    EXPECT_STREQ (AnnotationLayer::snapshotOpacityFor (0).label, "100% - full");
    EXPECT_STREQ (AnnotationLayer::snapshotOpacityFor (5).shortLabel, "5");
    EXPECT_EQ (AnnotationLayer::drawingModeFor (9).lineStyle, 0);
    EXPECT_EQ (AnnotationLayer::drawingModeFor (-3).lineStyle, 1);
    EXPECT_EQ (AnnotationLayer::drawingModeFor (3).jitter, 1.5f);

    // Negative zero must get a plus sign; a plain printf with %+.2f would give -0.00.
    for (const auto& [value, text] :
         { std::pair { 0.0f, "+0.00" }, { 3.254f, "+3.25" }, { -1.5f, "-1.50" }, { -0.0f, "+0.00" } })
        EXPECT_EQ (AnnotationLayer::formatSigned (value), juce::String (text));
}

TEST_F (PaintedLayer, SnapshotDrawingsFadeByTheirOpacityStep)
{
    auto snapshot = std::make_unique<AnnotationModel::Snapshot>();
    AnnotationModel::Stroke frozen;
    frozen.displayPoints = { { 30.0f, -50.0f }, { 15000.0f, -50.0f } };
    frozen.colour = juce::Colours::red;
    frozen.drawingMode = 1;
    snapshot->frozenStrokes.push_back (frozen);
    auto& s = model.addSnapshot (std::move (snapshot));

    // The line is drawn at 0.6 inside a layer of the step's opacity; a 2 px line fully covers rows 249 and 250.
    struct Case
    {
        int step;
        float opacity;
    };
    // With an opaque colour the alpha is the product alone: 0.6 x 0.9 x 255 = 138 for step 0, 77
    // for step 2, and 8 for step 7, which takes the faintest row.
    for (const auto& c : { Case { 0, 0.9f }, Case { 7, 0.05f }, Case { -1, 0.9f }, Case { 2, 0.5f } })
    {
        SCOPED_TRACE (c.step);
        s.opacity = c.step;
        EXPECT_NEAR (alphaAt ({ 500.0f, 249.0f }), 0.6f * c.opacity * 255.0f, 2.0f);
    }
    model.snapshotsVisible = false;
    EXPECT_EQ (alphaAt ({ 500.0f, 249.0f }), 0);
}

TEST_F (PaintedLayer, DrawingModesChooseLinesAndFills)
{
    auto& s = addStroke (model, { { 100.0f, -50.0f }, { 10000.0f, -50.0f } });
    s.colour = juce::Colours::red;
    // The second point lies 10 dB below the stroke, inside the range of -70 to -40 dB that the
    // analyser reports further down.
    const juce::Point<float> onLine (500.0f, 249.0f), inRange (500.0f, yOf (-60.0f));

    s.drawingMode = 2;
    EXPECT_GT (alphaAt (onLine), 200) << "a following line without live curves stays at the stroke's levels";
    EXPECT_EQ (alphaAt (inRange), 0);

    layer.analyserQuery = [] (float, float& level, float& weight, float& low, float& high) {
        level = -50.0f;
        // Weight 0 keeps the following edge at the stroke's own -50 dB, so the line's row stays
        // the same with live curves.
        weight = 0.0f;
        low = -70.0f;
        high = -40.0f;
        return true;
    };
    layer.timerCallback();
    s.drawingMode = 4;
    EXPECT_NEAR (alphaAt (inRange), 0.18f * 255.0f, 2.0f) << "the range between the live curves is filled";
    // The range covers the line's row too, so without the line the fill's alpha of about 46
    // remains there, not 0. The limit of 120 separates that from a drawn line, which gives more
    // than 200.
    EXPECT_LT (alphaAt (onLine), 120) << "and no line is drawn";
    s.drawingMode = 0;
    EXPECT_GT (alphaAt (onLine), 200);
    s.labelVisible = false;
    EXPECT_LT (alphaAt (onLine), 120) << "a hidden label hides the line, not the fills";
}

TEST_F (PaintedLayer, BandsShowOneLineForOneValueAndAStripForTwo)
{
    // The values are 0.005 dB apart, or 0.025 px, and count as one: a line at y 250 and nothing 10
    // px above it.
    auto& band = addBand (model, true, -50.0f, -50.005f);
    band.colour = juce::Colours::blue;
    EXPECT_GT (alphaAt ({ 10.0f, 250.0f }), 0);
    EXPECT_EQ (alphaAt ({ 10.0f, 240.0f }), 0);
    band.value2 = -40.0f;
    // y 225 is the middle of the strip between -40 dB (y 200) and -50 dB (y 250), away from both
    // edges, so this is the fill alone: about 15 of 255, doubled by selecting the band.
    EXPECT_NEAR (alphaAt ({ 10.0f, 225.0f }), 0.06f * 255.0f, 2.0f);
    layer.selectBand (band);
    EXPECT_NEAR (alphaAt ({ 10.0f, 225.0f }), 0.12f * 255.0f, 2.0f);
}

TEST_F (PaintedLayer, ReadoutNamesTheCursorAndStaysInsideTheLayer)
{
    layer.levelReadout = [] (float, float& level, float& from, float& to) {
        level = -20.0f;
        from = -30.0f;
        to = -10.0f;
        return true;
    };
    layer.mouseMove (mouseEvent (layer, at (500.0f, -50.0f)));
    auto lines = layer.readoutLines();
    ASSERT_EQ (lines.size(), 2);
    EXPECT_EQ (lines[0], "500.00 Hz   Lvl -20.00 dB   DR -30.00 to -10.00 dB");
    EXPECT_TRUE (lines[1].endsWith (" Hz   -50.00 dB")) << lines[1];
    auto box = layer.readoutBounds();
    EXPECT_EQ (box.getPosition(), at (500.0f, -50.0f) + juce::Point<float> (12.0f, 12.0f));
    layer.mouseMove (mouseEvent (layer, at (2000.0f, -50.0f)));
    lines = layer.readoutLines();
    EXPECT_TRUE (lines[0].startsWith ("2.00 kHz   Lvl")) << lines[0];
    // The box still holds the bounds of the first readout, whose two lines make it 36 px high.
    EXPECT_EQ (box.getHeight(), 36.0f);

    struct Case
    {
        juce::Point<float> cursor;
        bool left, above;
    };
    // The box sits right of and below the cursor where there is room, and changes side in each
    // direction separately: at (990, 5) it moves to the left but stays below.
    for (const auto& c : { Case { { 990.0f, 495.0f }, true, true }, Case { { 990.0f, 5.0f }, true, false },
                           Case { { 5.0f, 495.0f }, false, true } })
    {
        SCOPED_TRACE (c.cursor.toString());
        layer.mouseMove (mouseEvent (layer, c.cursor));
        box = layer.readoutBounds();
        EXPECT_EQ (box.getRight() < c.cursor.x, c.left);
        EXPECT_EQ (box.getBottom() < c.cursor.y, c.above);
        EXPECT_TRUE (layer.getLocalBounds().toFloat().reduced (4.0f).contains (box));
    }

    // Too narrow for the box on either side: it starts 4 px in, never further out.
    layer.setSize (120, 60);
    // The height is too small as well: below the cursor the box would end at 30 + 12 + 36 = 78 of
    // 60 px, and above it there are only 30 px for its 36.
    layer.mouseMove (mouseEvent (layer, { 60.0f, 30.0f }));
    EXPECT_EQ (layer.readoutBounds().getPosition(), juce::Point<float> (4.0f, 4.0f));

    layer.setTool (AnnotationLayer::editTool);
    layer.mouseMove (mouseEvent (layer, { 60.0f, 30.0f }));
    EXPECT_EQ (layer.readoutLines().size(), 1) << "the level line belongs to the measure tool";
    layer.mouseExit (mouseEvent (layer, { 60.0f, 30.0f }));
    EXPECT_TRUE (layer.readoutBounds().isEmpty());
}

TEST_F (PaintedLayer, PaintsInBothAppearancesWithEveryKindOfRecord)
{
    // The helpers return the model's own records, so a note or drawing mode set after adding is
    // still painted.
    addBand (model, true, -40.0f, -20.0f).note = "A note longer than twenty-four characters";
    auto& freq = addBand (model, false, 200.0f, 400.0f);
    layer.addModificationAt (freq, at (250.0f, -50.0f));
    addStroke (model, { { 100.0f, -50.0f }, { 300.0f, -30.0f }, { 10000.0f, -60.0f } }).drawingMode = 3;
    layer.analyserQuery = [] (float, float& level, float& weight, float& low, float& high) {
        level = -45.0f;
        weight = 1.0f;
        low = -70.0f;
        high = -35.0f;
        return true;
    };
    // Without this call the stroke would have no live curves to paint from.
    layer.timerCallback();
    layer.mouseMove (mouseEvent (layer, { 400.0f, 300.0f }));
    for (const auto mode : kestrovane::testing::bothAppearances())
    {
        // Set before painting and kept for one pass of the loop, so each image is painted in its
        // own appearance.
        ScopedThemeMode theme (mode);
        const auto image = paintToImage (layer);
        EXPECT_GT (image.getPixelAt (10, 150).getAlpha(), 0) << "the band's strip";
        EXPECT_GT (image.getPixelAt (400, 10).getAlpha(), 0) << "the crosshair";
    }
}

TEST (AnnotationLayerChecklist, BoxesTicksAndStrikesEachLine)
{
    juce::Image image (juce::Image::ARGB, 200, 60, true);
    {
        // The inner scope ends the Graphics before any pixel is read, as drawing into an image is
        // sure to be complete only then.
        juce::Graphics g (image);
        AnnotationLayer::paintChecklistRow (g, "Check\nthe low end", { 0.0f, 0.0f, 200.0f, 60.0f },
                                            juce::Colours::green, true);
    }
    // The strike of line 2 runs through the middle of its row (y 5 + 16 + 8), here in the gap after "the".
    const auto font = juce::Font (juce::FontOptions (13.0f, juce::Font::bold));
    // The text starts 8 px in. The font must equal the one the row is drawn with, or this x could
    // land on a letter and not in the gap. Three pixels above the strike, row 26 serves as the
    // comparison without it.
    const auto gap = 8 + juce::roundToInt (juce::GlyphArrangement::getStringWidth (font, "the") + 2.0f);
    EXPECT_GT (image.getPixelAt (gap, 29).getAlpha(), image.getPixelAt (gap, 26).getAlpha() + 50);
    EXPECT_GT (image.getPixelAt (100, 30).getAlpha(), 0) << "the box fill";
}
} // namespace
