/*
 * Places a pill for each visible measurement on a logarithmic frequency axis and lets the user
 * drag, remove or edit it. layoutBubbles turns frequencies into rectangles whenever the model, the
 * range or the size changes; hit testing and painting both use those rectangles. A drag does the
 * reverse: it turns the pointer's position into a frequency, stores it and notifies the model,
 * whose notification lays the bubbles out again. Bubbles hold measurement ids and not pointers, so
 * each use looks the record up and copes with one that is gone.
 */
#include "annotations/MeasurementBubbleLayer.h"

#include "annotations/PlotMapping.h"
#include "annotations/TextInk.h"
#include "kit/Theme.h"

#include <cmath>

namespace
{
const juce::Colour bodyDarkTop { 0xff1a5c52 };
const juce::Colour centreLineDark { 0xff2f8f7d };
const juce::Colour bodyLightBottom { 0x33ffffff };
const juce::Colour bodyLightTop { 0x59ffffff };
const juce::Colour centreLineLight { 0x22000000 };

constexpr float leftOffset = 42.0f; // margin 4 + half the bubble width rounded down
} // namespace

MeasurementBubbleLayer::MeasurementBubbleLayer (AnnotationModel& m, ViewportRange& r)
    : model (m)
    , range (r)
{
    setWantsKeyboardFocus (false);
    setInterceptsMouseClicks (true, false);
    model.listeners.add (this);
    range.listeners.add (this);
}

MeasurementBubbleLayer::~MeasurementBubbleLayer()
{
    range.listeners.remove (this);
    model.listeners.remove (this);
}

// The length of the axis, with leftOffset kept free at both ends: 2 * 4 + 76 = 84 = 2 * 42. A
// strip 984 wide has 900 usable, and centres run from 42 to 942. The minimum of 1 keeps the
// division in mouseDrag defined on a very narrow strip.
float MeasurementBubbleLayer::usableWidth() const
{
    return juce::jmax (1.0f, (float) getWidth() - 2.0f * (float) shadowMargin - 76.0f);
}

// Needs a range whose minimum is above zero and below its maximum. For 20 to 20000 Hz and 900
// usable, 200 Hz lies at ln 10 / ln 1000 = 1/3 of the axis, so its centre is 300 + 42 = 342. A
// frequency outside the range is not clamped and lands beyond the axis ends.
void MeasurementBubbleLayer::layoutBubbles()
{
    bubbles.clear();
    const auto usable = usableWidth();
    const auto centreY = (float) getHeight() * 0.5f;
    const auto logSpan = std::log (range.maxFrequency / range.minFrequency);
    for (auto* measurement : model.measurements)
    {
        if (!measurement->visible)
            continue;
        // The logarithm needs a positive number; zero, negative and NaN values become the smallest
        // normal float, which lies far off to the left.
        const auto f = measurement->freq > 0.0f ? measurement->freq : std::numeric_limits<float>::min();
        const auto centreX = std::log (f / range.minFrequency) / logSpan * usable + leftOffset;
        bubbles.push_back (
            { measurement->id,
              { centreX - bubbleWidth * 0.5f, centreY - bubbleHeight * 0.5f, bubbleWidth, bubbleHeight } });
    }
    repaint();
}

// Where bubbles overlap, the one that comes first in the model's list is taken.
int MeasurementBubbleLayer::bubbleIndexAt (juce::Point<float> point) const
{
    if (!model.layersVisible)
        return -1;
    for (size_t i = 0; i < bubbles.size(); ++i)
        if (bubbles[i].bounds.contains (point))
            return (int) i;
    return -1;
}

// Both hooks are optional: an unset one counts as no bands or no snapping. Without snapping 5 Hz
// becomes 20 and 30000 Hz becomes 20000.
float MeasurementBubbleLayer::snappedFrequency (float hz) const
{
    const auto bands = snapBandCount ? snapBandCount() : 0;
    const auto snapping = snapEnabled ? snapEnabled() : false;
    if (bands > 0 && snapping)
        return AnalyserBands::centre (AnalyserBands::indexOf (hz, bands), bands);
    return juce::jlimit (20.0f, 20000.0f, hz);
}

juce::String MeasurementBubbleLayer::formatBubbleFrequency (float hz)
{
    if (hz >= 1000.0f)
        return juce::String (hz / 1000.0f, 2) + "k";
    return juce::String (hz, 1);
}

// The shadow has the size of one bubble plus its margin, 85 by 41, whatever the size of the strip,
// and is shared by all bubbles. The kernel of 9 reaches 4 pixels to each side, just what
// shadowMargin leaves free.
void MeasurementBubbleLayer::resized()
{
    const auto w = (int) bubbleWidth + 2 * shadowMargin, h = (int) bubbleHeight + 2 * shadowMargin;
    juce::Image silhouette (juce::Image::ARGB, w, h, true);
    {
        juce::Graphics g (silhouette);
        g.setColour (juce::Colours::black.withAlpha (0.15f));
        g.fillRoundedRectangle ({ (float) shadowMargin, (float) shadowMargin, bubbleWidth, bubbleHeight },
                                bubbleHeight * 0.5f);
    }
    shadow = juce::Image (juce::Image::ARGB, w, h, true);
    juce::ImageConvolutionKernel kernel (9);
    kernel.createGaussianBlur (2.5f);
    kernel.applyToImage (shadow, silhouette, silhouette.getBounds());
    layoutBubbles();
}

// Only bubbles take the mouse; elsewhere, and while the layers are hidden, the components behind
// get it.
bool MeasurementBubbleLayer::hitTest (int x, int y)
{
    return bubbleIndexAt ({ (float) x, (float) y }) >= 0;
}

juce::MouseCursor MeasurementBubbleLayer::getMouseCursor()
{
    // No position test is needed, since hitTest already limits the strip to its bubbles.
    return juce::MouseCursor::DraggingHandCursor;
}

void MeasurementBubbleLayer::mouseDown (const juce::MouseEvent& e)
{
    const auto index = bubbleIndexAt (e.position);
    if (index < 0)
        return;
    // A copy, because the calls below may lay the bubbles out again and replace the entry.
    const auto id = bubbles[(size_t) index].measurementId;
    if (e.mods.isRightButtonDown())
    {
        model.pushUndoState();
        model.removeMeasurement (id);
        return;
    }
    if (onBubbleClicked)
        onBubbleClicked (id);
    dragId = id;
    // The undo state waits for the first drag movement, so a plain click leaves no undo step.
    undoPushed = false;
}

void MeasurementBubbleLayer::mouseDrag (const juce::MouseEvent& e)
{
    if (dragId.isNull())
        return;
    // The measurement may be removed while the button is held; the drag then ends instead of going
    // on with a dead id.
    if (model.findMeasurement (dragId) == nullptr)
    {
        dragId = juce::Uuid::null();
        return;
    }
    // Pushed once per drag, before the first change, so undo takes back the whole movement in one
    // step.
    if (!undoPushed)
    {
        model.pushUndoState();
        undoPushed = true;
    }
    const auto usable = usableWidth();
    // The inverse of layoutBubbles, with the bubble's centre following the pointer. With 900
    // usable and 20 to 20000 Hz, x = 342 gives t = 300 and 20 * 1000^(1/3) = 200 Hz. The limit
    // keeps a pointer beyond the axis at its end.
    const auto t = juce::jlimit (0.0f, usable, e.position.x - leftOffset);
    const auto f =
        snappedFrequency (range.minFrequency * std::pow (range.maxFrequency / range.minFrequency, t / usable));
    // Looked up again: the push above may have been heard by a listener that changed the list.
    if (auto* measurement = model.findMeasurement (dragId);
        measurement != nullptr && std::abs (f - measurement->freq) > 0.001f)
    {
        measurement->freq = f;
        model.notifyListeners();
    }
}

void MeasurementBubbleLayer::mouseUp (const juce::MouseEvent&)
{
    dragId = juce::Uuid::null();
    undoPushed = false;
}

void MeasurementBubbleLayer::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto index = bubbleIndexAt (e.position);
    if (index < 0)
        return;
    auto* measurement = model.findMeasurement (bubbles[(size_t) index].measurementId);
    // The position passed on is in the strip's own coordinates.
    if (measurement != nullptr && onEditNote)
        onEditNote (measurement, e.position.toInt());
}

void MeasurementBubbleLayer::annotationsChanged()
{
    layoutBubbles();
}

void MeasurementBubbleLayer::rangeChanged()
{
    layoutBubbles();
}

void MeasurementBubbleLayer::paint (juce::Graphics& g)
{
    if (bubbles.empty() || !model.layersVisible)
        return;
    const auto dark = Theme::isDark();
    for (const auto& bubble : bubbles)
        if (const auto* measurement = model.findMeasurement (bubble.measurementId);
            measurement != nullptr && measurement->visible)
            paintBubble (g, bubble.bounds, *measurement, dark);
}

// Painted from back to front: shadow, body, coloured glow, centre line, outline, frequency and,
// over them all, the white highlight. A radius of half the height makes the ends full half
// circles.
void MeasurementBubbleLayer::paintBubble (juce::Graphics& g, juce::Rectangle<float> bounds,
                                          const AnnotationModel::Measurement& measurement, bool dark)
{
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const auto c = measurement.colour;
    juce::Path pill;
    pill.addRoundedRectangle (bounds, h * 0.5f);

    // Shifted by the margin so that the silhouette inside the image lies exactly under the pill.
    // The image is invalid until the first resized.
    if (shadow.isValid())
        g.drawImageAt (shadow, juce::roundToInt (x - (float) shadowMargin),
                       juce::roundToInt (y - (float) shadowMargin));

    g.setGradientFill (dark ? juce::ColourGradient (juce::Colours::black.withAlpha (0.72f), x, y + h,
                                                    bodyDarkTop.withAlpha (0.82f), x, y, false)
                            : juce::ColourGradient (bodyLightBottom, x, y + h, bodyLightTop, x, y, false));
    g.fillPath (pill);

    g.setGradientFill (juce::ColourGradient (c.withAlpha (0.25f), x + w * 0.5f, y + h + 12.0f, c.withAlpha (0.0f),
                                             x + w, y + h - 12.0f, true));
    // The glow starts at 0.168 of the height and is 0.832 high, so it ends exactly at the pill's
    // bottom edge.
    g.fillRoundedRectangle ({ x + 0.08f * w, y + 0.168f * h, 0.84f * w, 0.832f * h }, 0.84f * h);

    g.setColour (dark ? centreLineDark.withAlpha (0.2f) : centreLineLight);
    g.fillRect (x + w * 0.5f, y + 3.0f, 1.0f, h - 6.0f);

    g.setGradientFill (juce::ColourGradient (c.withAlpha (0.45f), x, y + h - 16.0f, c.withAlpha (0.65f), x, y, false));
    g.strokePath (pill, juce::PathStrokeType (1.45f));

    // The frequency keeps 3:1 against the body over the appearance's background; the outline keeps the colour.
    const auto behind =
        Theme::background().overlaidWith (dark ? juce::Colours::black.withAlpha (0.72f) : bodyLightBottom);
    g.setColour (TextInk::readable (c, behind, 0.95f).withAlpha (0.95f));
    g.setFont (juce::Font (juce::FontOptions (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::plain)));
    g.drawText (formatBubbleFrequency (measurement.freq),
                juce::Rectangle<float> (x + 4.0f, y, juce::jmax (w - 8.0f, 0.0f), h), juce::Justification::centred,
                false);

    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.7f), x, y,
                                             juce::Colours::white.withAlpha (0.0f), x, y + h - 16.0f, false));
    // For a height of 33 this ends near y + 15, just before the gradient fades out at y + 17.
    g.fillRoundedRectangle ({ x + 0.08f * w, y + 2.5f, 0.84f * w, 0.378f * h }, 0.42f * h);
}
