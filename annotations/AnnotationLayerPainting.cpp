/*
 * Draws the annotations over the plot and the readout beside the cursor. A paint runs its passes
 * in a fixed order, so later ones cover earlier ones: bands, their modifications, live strokes,
 * strokes frozen in snapshots, then the crosshair with its text. The first four read the model's
 * lists and turn Hz and dB into pixels through a mapping of the current view. Live strokes look up
 * their analyser curves by stroke id, while frozen strokes carry their own; both hand their fills
 * to paintFilledRange. Nothing here changes the model.
 */
#include "annotations/AnnotationLayer.h"

#include "annotations/TextInk.h"

#include <array>
#include <cmath>

namespace
{
// Indexed by a stroke's drawing mode, so the order of the rows gives the stored number its
// meaning. The leading number is the line style: 0 draws fills without a line, and 2 and 3 let
// paintStrokes pull the line towards the analyser's edge curve. A further row also needs a higher
// limit in drawingModeFor.
const std::array<AnnotationLayer::DrawingMode, 5> drawingModes { {
    { 1, true, true, 0.0f, 0.0f },
    { 1, false, true, 0.0f, 0.0f },
    { 2, false, false, 1.0f, 0.0f },
    { 3, false, false, 2.2f, 1.5f },
    { 0, true, true, 0.0f, 0.0f },
} };

// Indexed by a snapshot's opacity step. A further step needs the array size and the limit in
// snapshotOpacityFor raised together.
const std::array<AnnotationLayer::SnapshotOpacity, 6> snapshotOpacities { {
    { 0.9f, "100% - full", "100" },
    { 0.75f, "75%", "75" },
    { 0.5f, "50%", "50" },
    { 0.25f, "25%", "25" },
    { 0.1f, "10%", "10" },
    { 0.05f, "5% - very dim", "5" },
} };

const juce::Colour newStrokeInk { 0x99ff6b6b };
const juce::Colour modificationInk = juce::Colour (0xffff6b6b).withAlpha (0.7f);
const juce::Colour modificationGuide = juce::Colour (0xff00c9db).withAlpha (0.25f);
const juce::Colour textShadow { 0xaa000000 };
const juce::Colour labelText = juce::Colours::white.withAlpha (0.9f);

const juce::PathStrokeType lineStroke (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

juce::Font plainFont (float height)
{
    return juce::Font (juce::FontOptions (height));
}

void drawShadowedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box,
                       juce::Justification justification)
{
    // The dark copy goes first, one pixel right and down, so that the light copy lies on top and
    // stays legible over bright curves.
    g.setFont (plainFont (10.0f));
    g.setColour (textShadow);
    g.drawText (text, box.translated (1.0f, 1.0f), justification, false);
    g.setColour (labelText);
    g.drawText (text, box, justification, false);
}

bool hasTwoValues (const AnnotationModel::Band& band)
{
    // Values closer than 0.01 count as one: a band from 100 to 100.005 Hz gets a single line, no
    // fill and a single modification arrow.
    return std::abs (band.value1 - band.value2) >= 0.01f;
}

// Noise in -1..1 that changes with the seed, so a jittering line flickers every 45 ms.
float noise (juce::uint32 seed, juce::uint32 index)
{
    // Unsigned arithmetic wraps by definition, so any seed and index are fine here; signed types
    // would overflow.
    auto v = seed * 668265263u + index * 374761393u;
    v = v ^ (v >> 13);
    v = v * 1274126177u;
    v = v ^ (v >> 16);
    // Dividing by 2^31 takes the 32-bit range to 0..2, and subtracting 1 centres it: v = 0 gives
    // -1 and v = 2147483648 gives 0.
    return (float) ((double) v * (1.0 / 2147483648.0) - 1.0);
}

// A filled triangle centred on the tip, pointing along the angle (radians, 0 to the right, y down).
void fillArrowhead (juce::Graphics& g, juce::Point<float> tip, float angle)
{
    juce::Path arrow;
    // The corners lie 6 pixels from the given point, 120 degrees apart. With the tip at (10, 10)
    // and angle 0 they are (16, 10) and about (7, 15.2) and (7, 4.8), so the front corner reaches
    // 6 pixels past the tip.
    const auto vertex = [&] (float a) { return tip + juce::Point<float> (std::cos (a), std::sin (a)) * 6.0f; };
    const auto third = juce::MathConstants<float>::twoPi / 3.0f;
    arrow.addTriangle (vertex (angle), vertex (angle + third), vertex (angle - third));
    g.fillPath (arrow);
}

// Gives one level per display point, the length paintFilledRange demands, so that a fill can run
// between the edge curve and the drawn line.
std::vector<float> levelsOf (const AnnotationModel::Stroke& stroke)
{
    std::vector<float> levels;
    levels.reserve (stroke.displayPoints.size());
    for (const auto& point : stroke.displayPoints)
        levels.push_back (point.y);
    return levels;
}
} // namespace

const AnnotationLayer::DrawingMode& AnnotationLayer::drawingModeFor (int drawingMode)
{
    // A mode of 7 reads the last row and -1 the first, so a bad stored number cannot index outside
    // the table.
    return drawingModes[(size_t) juce::jlimit (0, 4, drawingMode)];
}

const AnnotationLayer::SnapshotOpacity& AnnotationLayer::snapshotOpacityFor (int opacity)
{
    return snapshotOpacities[(size_t) juce::jlimit (0, 5, opacity)];
}

juce::String AnnotationLayer::formatSigned (float value)
{
    // Negative zero counts as zero but prints its sign: "+-0.00".
    if (value == 0.0f)
        value = 0.0f;
    // A negative number brings its own minus, so only the plus is added: 3.14159 gives "+3.14" and
    // -2.5 gives "-2.50".
    return (value >= 0.0f ? "+" : "") + juce::String (value, 2);
}

void AnnotationLayer::paint (juce::Graphics& g)
{
    if (getWidth() < 1 || getHeight() < 1)
        return;
    paintBands (g);
    paintModifications (g);
    paintStrokes (g);
    paintSnapshotStrokes (g);
    paintCursorReadout (g);
}

void AnnotationLayer::paintBands (juce::Graphics& g)
{
    const auto map = mapping();
    for (auto* band : model.bands)
    {
        const auto selected = band->id == selectedBand;
        const auto lineAlpha = selected ? 0.7f : 0.4f;
        const auto lineWidth = selected ? 2.0f : 1.0f;
        const auto fillAlpha = selected ? 0.12f : 0.06f;
        const auto two = hasTwoValues (*band);

        const auto a = band->isLevel ? map.yOf (band->value1) : map.xOf (band->value1);
        const auto b = two ? (band->isLevel ? map.yOf (band->value2) : map.xOf (band->value2)) : a;
        // Either value may be the larger one, and the strip needs a size that is not negative.
        // With a single value both ends equal a, which puts the note on the line itself.
        const auto lo = juce::jmin (a, b), hi = juce::jmax (a, b);
        const auto strip = band->isLevel ? juce::Rectangle<float> (0.0f, lo, map.width, hi - lo)
                                         : juce::Rectangle<float> (lo, 0.0f, hi - lo, map.height);
        if (two)
        {
            g.setColour (band->colour.withAlpha (fillAlpha));
            g.fillRect (strip);
        }
        g.setColour (band->colour.withAlpha (lineAlpha));
        for (const auto at : two ? std::vector<float> { a, b } : std::vector<float> { a })
        {
            if (band->isLevel)
                g.drawLine (0.0f, at, map.width, at, lineWidth);
            else
                g.drawLine (at, 0.0f, at, map.height, lineWidth);
        }

        if (band->note.isEmpty())
            continue;
        // Only the drawn text is shortened: a note of 30 characters shows its first 24 and three
        // dots.
        const auto text = band->note.length() > 24 ? band->note.substring (0, 24) + "..." : band->note;
        const auto middle = (lo + hi) * 0.5f;
        if (band->isLevel)
            drawShadowedText (g, text, { 12.0f, middle - 7.0f, 160.0f, 14.0f }, juce::Justification::centredLeft);
        else
            drawShadowedText (g, text, { middle - 40.0f, 12.0f, 160.0f, 14.0f }, juce::Justification::centred);
    }
}

void AnnotationLayer::paintModifications (juce::Graphics& g)
{
    const auto map = mapping();
    const float dashes[] = { 4.0f, 4.0f };
    for (auto* modification : model.modifications)
    {
        const auto edges = edgesOf (*modification);
        const auto* band = edges.band;
        // Without a band there is no unit to choose an axis by, and both lambdas below dereference
        // the pointer.
        if (band == nullptr)
            continue;
        // Keeps the arrow's target within the limits for the band's unit: a target of 30000 Hz is
        // drawn at 24000 Hz. The starting value is passed on unlimited, and the label text comes
        // from the record unchanged.
        const auto clampValue = [band] (float v) {
            return band->isLevel ? juce::jlimit (-148.0f, 20.0f, v) : juce::jlimit (17.0f, 24000.0f, v);
        };

        // Shows one edge's move: a dashed guide across the whole plot at the target, a solid shaft
        // through the middle of the plot from the old position to the new one, and an arrowhead at
        // the target.
        const auto paintEdge = [&] (float from, float to, const juce::String& text) {
            if (band->isLevel)
            {
                const auto y0 = map.yOf (from), y1 = map.yOf (to), x = map.width * 0.5f;
                g.setColour (modificationGuide);
                g.drawDashedLine ({ 0.0f, y1, map.width, y1 }, dashes, 2, 1.0f);
                g.setColour (modificationInk);
                g.drawLine (x, y0, x, y1, 1.5f);
                // Pixel y grows downwards, so a positive half pi points down. With no movement the
                // two positions are equal and the head points up, or left for a frequency band.
                fillArrowhead (g, { x, y1 },
                               y1 > y0 ? juce::MathConstants<float>::halfPi : -juce::MathConstants<float>::halfPi);
                if (text.isNotEmpty())
                    drawShadowedText (g, text, { x + 8.0f, (y0 + y1) * 0.5f - 7.0f, 60.0f, 14.0f },
                                      juce::Justification::centredLeft);
            }
            else
            {
                const auto x0 = map.xOf (from), x1 = map.xOf (to), y = map.height * 0.5f;
                g.setColour (modificationGuide);
                g.drawDashedLine ({ x1, 0.0f, x1, map.height }, dashes, 2, 1.0f);
                g.setColour (modificationInk);
                g.drawLine (x0, y, x1, y, 1.5f);
                fillArrowhead (g, { x1, y }, x1 > x0 ? 0.0f : juce::MathConstants<float>::pi);
                if (text.isNotEmpty())
                    drawShadowedText (g, text, { (x0 + x1) * 0.5f - 30.0f, y - 18.0f, 60.0f, 14.0f },
                                      juce::Justification::centred);
            }
        };

        paintEdge (edges.nearValue, clampValue (edges.nearLine), modification->nearText);
        // A band with a single value has one edge to move; a second arrow would land on or beside
        // the first.
        if (hasTwoValues (*band))
            paintEdge (edges.farValue, clampValue (edges.farLine), modification->farText);
    }
}

void AnnotationLayer::paintStrokes (juce::Graphics& g)
{
    // Leaving here also hides the line that is being drawn at the moment, since it is painted at
    // the end of this method.
    if (!model.layersVisible)
        return;
    const auto map = mapping();
    // One seed serves the whole paint, and repaints within the same 45 ms step give the same
    // jitter: 9000 and 9044 ms both give 200, 9045 ms gives 201.
    const auto seed = juce::Time::getMillisecondCounter() / 45;

    for (auto* stroke : model.strokes)
    {
        if (!stroke->visible || stroke->displayPoints.size() < 2)
            continue;
        const auto& row = drawingModeFor (stroke->drawingMode);
        const auto* curves = findStrokeCurves (stroke->id);
        const auto count = stroke->displayPoints.size();

        // A stroke without curves still gets its line, drawn through its own points.
        if (curves != nullptr)
        {
            if (row.fillRange)
                paintFilledRange (g, *stroke, curves->upper, curves->lower, 0.18f, range, map.width, map.height);
            if (row.fillEdge)
                paintFilledRange (g, *stroke, curves->edge, levelsOf (*stroke), 0.12f, range, map.width, map.height);
        }

        // labelVisible switches the line itself off here; the fills above are already painted and
        // stay.
        if (row.lineStyle == 0 || !stroke->labelVisible)
            continue;
        // The loop below indexes the edge curve by point number, so a curve of another length must
        // not be followed.
        const auto follow =
            (row.lineStyle == 2 || row.lineStyle == 3) && curves != nullptr && curves->edge.size() == count;
        juce::Path line;
        for (size_t i = 0; i < count; ++i)
        {
            const auto point = stroke->displayPoints[i];
            auto d = point.y;
            if (follow)
            {
                const auto u = curves->edge[i];
                // Moves the level towards the curve, and past it when the blend is above 1. For a
                // point at -60 dB and a curve at -50 dB, a blend of 2.2 gives -38 dB; a jitter of
                // 1.5 then spreads it by up to 1.5 times the remaining 12 dB, to between -56 and
                // -20 dB. With a blend of 1 the line lies on the curve.
                d += (u - d) * row.blend;
                if (row.jitter > 0.0f)
                    d += noise (seed, (juce::uint32) i) * (u - d) * row.jitter;
            }
            const juce::Point<float> pixel (map.xOf (point.x), map.yOf (d));
            if (i == 0)
                line.startNewSubPath (pixel);
            else
                line.lineTo (pixel);
        }
        g.setColour (stroke->colour.withAlpha (0.85f));
        g.strokePath (line, lineStroke);
    }

    // These points are already pixels of the component, so they skip the mapping that finished
    // strokes go through.
    if (drawing && strokePixels.size() >= 2)
    {
        juce::Path line;
        line.startNewSubPath (strokePixels.front());
        for (size_t i = 1; i < strokePixels.size(); ++i)
            line.lineTo (strokePixels[i]);
        g.setColour (newStrokeInk);
        g.strokePath (line, lineStroke);
    }
}

void AnnotationLayer::paintSnapshotStrokes (juce::Graphics& g)
{
    if (!model.snapshotsVisible)
        return;
    const auto w = (float) getWidth(), h = (float) getHeight();
    for (auto* snapshot : model.snapshots)
    {
        if (!snapshot->visible)
            continue;
        const auto opacity = snapshotOpacityFor (snapshot->opacity).opacity;
        // The layer fades the snapshot as one picture, so its overlapping fills and lines are
        // combined before the opacity applies. The same test below must end each layer that was
        // begun.
        if (opacity < 1.0f)
            g.beginTransparencyLayer (opacity);
        for (const auto& stroke : snapshot->frozenStrokes)
            if (stroke.visible && stroke.displayPoints.size() >= 2)
                paintStroke (g, stroke, range, w, h);
        if (opacity < 1.0f)
            g.endTransparencyLayer();
    }
}

void AnnotationLayer::paintStroke (juce::Graphics& g, const Stroke& stroke, const ViewportRange& range, float width,
                                   float height)
{
    if (stroke.displayPoints.size() < 2)
        return;
    const auto& row = drawingModeFor (stroke.drawingMode);
    // The upper curve alone tells whether curves were frozen; paintFilledRange checks the lengths
    // of each pair and skips one that does not fit.
    if (!stroke.frozenDrUpper.empty())
    {
        if (row.fillRange)
            paintFilledRange (g, stroke, stroke.frozenDrUpper, stroke.frozenDrLower, 0.18f, range, width, height);
        if (row.fillEdge)
            paintFilledRange (g, stroke, stroke.frozenLevelEdge, levelsOf (stroke), 0.12f, range, width, height);
    }
    // Line styles 1 to 3 look alike from here on: a frozen line goes through its display points
    // with no blend or jitter.
    if (row.lineStyle == 0)
        return;
    const auto map = PlotMapping::of (range, width, height);
    juce::Path line;
    for (size_t i = 0; i < stroke.displayPoints.size(); ++i)
    {
        const auto point = stroke.displayPoints[i];
        const juce::Point<float> pixel (map.xOf (point.x), map.yOf (point.y));
        if (i == 0)
            line.startNewSubPath (pixel);
        else
            line.lineTo (pixel);
    }
    g.setColour (stroke.colour.withAlpha (0.6f));
    g.strokePath (line, lineStroke);
}

// Curves of another length than the points (a frozen stroke from a file, say) are not drawn.
void AnnotationLayer::paintFilledRange (juce::Graphics& g, const Stroke& stroke, const std::vector<float>& a,
                                        const std::vector<float>& b, float alpha, const ViewportRange& range,
                                        float width, float height)
{
    const auto count = stroke.displayPoints.size();
    if (count < 2 || a.size() != count || b.size() != count)
        return;
    const auto map = PlotMapping::of (range, width, height);
    // Levels outside the view stop at the plot's top or bottom edge, so with a height of 400 a y
    // of 450 becomes 400.
    const auto y = [&] (float db) { return juce::jlimit (0.0f, height, map.yOf (db)); };
    juce::Path area;
    for (size_t i = 0; i < count; ++i)
    {
        // Takes the higher level at each point, and the way back takes the lower one, so the two
        // curves may cross or arrive in either order.
        const juce::Point<float> pixel (map.xOf (stroke.displayPoints[i].x), y (juce::jmax (a[i], b[i])));
        if (i == 0)
            area.startNewSubPath (pixel);
        else
            area.lineTo (pixel);
    }
    // Walks back along the lower side to make a closed outline. The test comes before the
    // decrement because an unsigned index can never be below zero.
    for (auto i = count; i-- > 0;)
        area.lineTo (map.xOf (stroke.displayPoints[i].x), y (juce::jmin (a[i], b[i])));
    area.closeSubPath();
    g.setColour (stroke.colour.withAlpha (alpha));
    g.fillPath (area);
}

juce::StringArray AnnotationLayer::readoutLines() const
{
    const auto map = mapping();
    const auto f = map.frequencyAt (cursor.x);
    const auto d = map.levelAt (cursor.y);
    juce::StringArray lines;
    float level = 0.0f, from = 0.0f, to = 0.0f;
    // The callback fills level, from and to, and its false result means there is no reading, so
    // the result has one or two lines. At 1500 Hz the measuring line starts with "1.50 kHz", while
    // the cursor line says "1500.00 Hz".
    if (tool == measureTool && levelReadout && levelReadout (f, level, from, to))
    {
        const auto frequency = f >= 1000.0f ? juce::String (f / 1000.0f, 2) + " kHz" : juce::String (f, 2) + " Hz";
        lines.add (frequency + "   Lvl " + formatSigned (level) + " dB   DR " + formatSigned (from) + " to " +
                   formatSigned (to) + " dB");
    }
    lines.add (juce::String (f, 2) + " Hz" + "   " + formatSigned (d) + " dB");
    return lines;
}

bool AnnotationLayer::showsReadout() const
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // A held button keeps the readout alive without hovering, but only while the cursor is inside
    // the component, edges included.
    return (hovering || pressed) && cursor.x >= 0.0f && cursor.y >= 0.0f && cursor.x <= w && cursor.y <= h;
}

juce::Rectangle<float> AnnotationLayer::readoutBounds() const
{
    if (!showsReadout())
        return {};
    const auto w = (float) getWidth(), h = (float) getHeight();
    // The font height and the 18 pixels per line must match those in paintCursorReadout, or the
    // text no longer fits the box measured here.
    const auto font = plainFont (11.0f);
    const auto lines = readoutLines();
    auto boxWidth = 12.0f;
    for (const auto& line : lines)
        boxWidth = juce::jmax (boxWidth, std::trunc (juce::GlyphArrangement::getStringWidth (font, line)) + 12.0f);
    const auto boxHeight = 18.0f * (float) lines.size();

    // Right of and below the cursor, or left of and above it where the box would reach past the edge.
    auto x = cursor.x + 12.0f;
    // In a component 800 wide, a box of 200 at cursor x 750 would end at 962, past 796, so it
    // moves to 750 - 208 = 542.
    if (x + boxWidth > w - 4.0f)
        x = cursor.x - (boxWidth + 8.0f);
    auto y = cursor.y + 12.0f;
    if (y + boxHeight > h - 4.0f)
        y = cursor.y - (boxHeight + 8.0f);
    // The 4-pixel margin at the left and top wins when neither side has room; the box may then run
    // past the opposite edge.
    return { juce::jmax (4.0f, x), juce::jmax (4.0f, y), boxWidth, boxHeight };
}

void AnnotationLayer::paintCursorReadout (juce::Graphics& g)
{
    if (!showsReadout())
        return;
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (pressed ? Theme::textMuted() : Theme::textFaint());
    g.fillRect (cursor.x, 0.0f, 1.0f, h);
    g.fillRect (0.0f, cursor.y, w, 1.0f);
    if (pressed)
    {
        g.setColour (Theme::accent().withAlpha (0.7f));
        g.fillEllipse (cursor.x - 4.0f, cursor.y - 4.0f, 8.0f, 8.0f);
    }

    const auto lines = readoutLines();
    const auto box = readoutBounds();
    // The cast picks withAlpha's 8-bit overload, where 221 is out of 255; the float overload
    // expects 0 to 1.
    g.setColour (Theme::panelFill (1.0f).withAlpha ((juce::uint8) 221));
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (Theme::text().withAlpha (pressed ? Theme::textAlphaMuted() : Theme::textAlphaFaint()));
    g.drawRoundedRectangle (box, 3.0f, 0.5f);
    g.setColour (Theme::text().withAlpha (pressed ? Theme::textAlphaStrong() : Theme::textAlphaNormal()));
    g.setFont (plainFont (11.0f));
    for (int i = 0; i < lines.size(); ++i)
        g.drawText (lines[i], box.withY (box.getY() + 18.0f * (float) i).withHeight (18.0f),
                    juce::Justification::centred, false);
}

void AnnotationLayer::paintChecklistRow (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box,
                                         juce::Colour colour, bool checked)
{
    auto lines = juce::StringArray::fromLines (text);
    // Makes sure there is a first line to carry the check mark when the text is empty.
    if (lines.isEmpty())
        lines.add ({});
    // The mark is written as UTF-8 bytes, which the String must be told, as its plain char
    // constructor expects ASCII. Further lines get no mark.
    lines.set (0, juce::String (juce::CharPointer_UTF8 (checked ? "\xe2\x98\x91 " : "\xe2\x98\x90 ")) + lines[0]);

    const auto font = juce::Font (juce::FontOptions (13.0f, juce::Font::bold));
    // The box is tinted with the record's colour over the appearance's background.
    const auto ink = TextInk::readable (colour, Theme::background().overlaidWith (colour.withAlpha (0.1f)), 0.9f);
    g.setColour (colour.withAlpha (0.1f));
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (colour.withAlpha (checked ? 0.25f : 0.5f));
    g.drawRoundedRectangle (box, 3.0f, 1.5f);

    g.setFont (font);
    for (int i = 0; i < lines.size(); ++i)
    {
        // Rows start 5 pixels down and take 16 each, so two lines end at 37 pixels. The box is not
        // enlarged here; its height must already suit the number of lines.
        const juce::Rectangle<float> row (box.getX() + 8.0f, box.getY() + 5.0f + 16.0f * (float) i,
                                          box.getWidth() - 12.0f, 16.0f);
        g.setColour (ink.withAlpha (checked ? 0.4f : 0.9f));
        g.drawText (lines[i], row, juce::Justification::centredLeft, false);
        if (checked)
        {
            // Strikes through each line at half the row's height, as wide as the text, measured in
            // the same font it is drawn with.
            g.setColour (colour.withAlpha (0.5f));
            g.fillRect (row.getX(), row.getY() + 8.0f, juce::GlyphArrangement::getStringWidth (font, lines[i]), 1.0f);
        }
    }
}
