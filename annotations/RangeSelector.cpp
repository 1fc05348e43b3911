/*
 * Draws a range as a thumb on a strip with tick labels, and turns drags on it into new ranges.
 * Values and pixels are converted through one scale, log or linear, and a vertical strip is
 * flipped so that low values lie at the bottom. A press picks a zone with hitZone and stores the
 * range as it was; the drag works from that stored state and hands its result to the referenced
 * range. The thumb keeps no copy of the range: painting reads it afresh, and rangeChanged asks for
 * that paint.
 */
#include "annotations/RangeSelector.h"

#include <cmath>

namespace
{
constexpr float handleReach = 6.0f; // how far a handle reaches into the thumb

juce::Font tickFont()
{
    return juce::Font (juce::FontOptions (9.0f));
}
} // namespace

RangeSelector::RangeSelector (bool isVertical, ViewportRange& r, float low, float high, bool isLog)
    : vertical (isVertical)
    , range (r)
    , minimum (low)
    , maximum (high)
    , logarithmic (isLog)
{
    // Both registrations are undone in the destructor, so neither list is left with a pointer to a
    // destroyed selector.
    range.listeners.add (this);
    Theme::addListener (this);
}

RangeSelector::~RangeSelector()
{
    Theme::removeListener (this);
    range.listeners.remove (this);
}

void RangeSelector::setTicks (const std::vector<Tick>& newTicks)
{
    ticks = newTicks;
    repaint();
}

float RangeSelector::rangeStart() const
{
    return vertical ? range.minLevel : range.minFrequency;
}

float RangeSelector::rangeEnd() const
{
    return vertical ? range.maxLevel : range.maxFrequency;
}

void RangeSelector::setRange (float start, float end)
{
    if (vertical)
        range.setLevelRange (start, end);
    else
        range.setFrequencyRange (start, end);
}

float RangeSelector::length() const
{
    return (float) (vertical ? getHeight() : getWidth());
}

float RangeSelector::thickness() const
{
    return (float) (vertical ? getWidth() : getHeight());
}

float RangeSelector::valueToFraction (float value) const
{
    if (length() <= 0.0f)
        return 0.0f;
    // Not clamped: a value beyond the strip gives a fraction below 0 or above 1, and paintTicks
    // drops such ticks by their pixel. On a log strip of 20..20000, 200 gives 1/3.
    const auto t = logarithmic ? std::log (value / minimum) / std::log (maximum / minimum)
                               : (value - minimum) / (maximum - minimum);
    // A value outside a log scale's domain has no place along it.
    return std::isfinite (t) ? t : 0.0f;
}

float RangeSelector::valueToPixel (float value) const
{
    const auto l = length();
    if (l <= 0.0f)
        return 0.0f;
    const auto t = valueToFraction (value);
    return vertical ? (1.0f - t) * l : t * l;
}

float RangeSelector::pixelToValue (float pixel) const
{
    return valueAt (pixel, true);
}

// The inverse of valueToPixel. On a horizontal log strip of 20..20000 that is 300 pixels long,
// pixel 100 gives 200; pixel -100 gives 20 when clamped and 2 when not.
float RangeSelector::valueAt (float pixel, bool clamped) const
{
    const auto l = length();
    if (l <= 0.0f)
        return minimum;
    auto t = pixel / l;
    if (vertical)
        t = 1.0f - t;
    if (clamped)
        t = juce::jlimit (0.0f, 1.0f, t);
    return logarithmic ? minimum * std::pow (maximum / minimum, t) : minimum + t * (maximum - minimum);
}

juce::Rectangle<float> RangeSelector::getThumbBounds() const
{
    const auto a = valueToPixel (rangeStart());
    const auto b = valueToPixel (rangeEnd());
    const auto lo = juce::jmin (a, b), hi = juce::jmax (a, b);
    if (vertical)
        return { 0.0f, lo, thickness(), hi - lo };
    return { lo, 0.0f, hi - lo, thickness() };
}

// The handles reach half the thickness outside the thumb, as far as its round caps, and
// handleReach inside it. With a thickness of 20 and a thumb from 100 to 200 they take 90..106 and
// 194..210. The start handle is tested first, so it wins where the two overlap on a short thumb.
int RangeSelector::hitZone (float p) const
{
    const auto a = valueToPixel (rangeStart());
    const auto b = valueToPixel (rangeEnd());
    const auto lo = juce::jmin (a, b), hi = juce::jmax (a, b);
    const auto d = thickness() * 0.5f;
    const auto nearLow = lo - d <= p && p <= lo + handleReach;
    const auto nearHigh = hi - handleReach <= p && p <= hi + d;
    // On a vertical strip the start value has the larger pixel, so there the handle at the high
    // pixel is the start.
    if (a <= b)
    {
        if (nearLow)
            return 1;
        if (nearHigh)
            return 2;
    }
    else
    {
        if (nearHigh)
            return 1;
        if (nearLow)
            return 2;
    }
    return lo < p && p < hi ? 3 : 0;
}

float RangeSelector::along (const juce::MouseEvent& e) const
{
    return vertical ? e.position.y : e.position.x;
}

void RangeSelector::updateCursor (float position)
{
    const auto zone = hitZone (position);
    if (zone == 1 || zone == 2)
        setMouseCursor (vertical ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::LeftRightResizeCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

void RangeSelector::mouseDown (const juce::MouseEvent& e)
{
    const auto p = along (e);
    dragMode = hitZone (p);
    if (dragMode == 0)
        return;
    // The range at the press stays the reference for the whole drag, so rounding and clamping do
    // not add up from one event to the next.
    dragStartValue = rangeStart();
    dragEndValue = rangeEnd();
    dragStartPosition = p;
}

void RangeSelector::mouseDrag (const juce::MouseEvent& e)
{
    const auto p = along (e);
    if (dragMode == 1)
    {
        setRange (pixelToValue (p), dragEndValue);
    }
    else if (dragMode == 2)
    {
        setRange (dragStartValue, pixelToValue (p));
    }
    else if (dragMode == 3)
    {
        // The offset is added to both ends in pixels, not values: on a log scale equal pixels are
        // equal ratios, so both ends move by the same factor.
        const auto delta = p - dragStartPosition;
        // Moved without the strip's clamp, so that a range pushed past either end is seen to be past it:
        // it then stops at that end and keeps its extent, its ratio on a log scale, its width on a linear one.
        auto s = valueAt (valueToPixel (dragStartValue) + delta, false);
        auto e2 = valueAt (valueToPixel (dragEndValue) + delta, false);
        if (s < minimum)
        {
            if (logarithmic)
            {
                // Both ends are scaled by the same factor: 100..1000 pushed below a minimum of 20
                // becomes 20..200.
                e2 = minimum / dragStartValue * dragEndValue;
                s = minimum;
            }
            else
            {
                // The overshoot is added to the other end: on a strip from -100, a range of
                // -110..-50 becomes -100..-40.
                e2 += minimum - s;
                s = minimum;
            }
        }
        if (e2 > maximum)
        {
            if (logarithmic)
            {
                // The mirrored case: with a maximum of 20000, 1000..10000 pushed past it becomes
                // 2000..20000.
                s = maximum / dragEndValue * dragStartValue;
                e2 = maximum;
            }
            else
            {
                s -= e2 - maximum;
                e2 = maximum;
            }
        }
        setRange (s, e2);
    }
}

void RangeSelector::mouseUp (const juce::MouseEvent&)
{
    dragMode = 0;
}

void RangeSelector::mouseMove (const juce::MouseEvent& e)
{
    updateCursor (along (e));
}

void RangeSelector::mouseDoubleClick (const juce::MouseEvent&)
{
    if (vertical)
        range.setLevelRange (-102.0f, 10.0f);
    else
        range.setFrequencyRange (19.9f, 20100.0f);
}

void RangeSelector::rangeChanged()
{
    repaint();
}

void RangeSelector::themeChanged()
{
    repaint();
}

void RangeSelector::paint (juce::Graphics& g)
{
    const auto fill = Theme::floatingFill().withMultipliedAlpha (Theme::floatingAlpha());
    const auto thumb = getThumbBounds();
    g.setColour (fill);
    g.fillRect (thumb);

    const auto r = thickness() * 0.5f;
    const auto pi = juce::MathConstants<float>::pi;
    const auto halfDisc = [&] (juce::Point<float> centre, float fromDegrees) {
        juce::Path cap;
        // JUCE measures these angles clockwise from the top, so a cap from -90 degrees is the
        // upper half disc and one from 90 the lower.
        cap.addCentredArc (centre.x, centre.y, r, r, 0.0f, fromDegrees * pi / 180.0f,
                           (fromDegrees + 180.0f) * pi / 180.0f, true);
        cap.closeSubPath();
        g.fillPath (cap);
    };
    if (vertical)
    {
        halfDisc ({ thumb.getCentreX(), thumb.getY() }, -90.0f);
        halfDisc ({ thumb.getCentreX(), thumb.getBottom() }, 90.0f);
    }
    else
    {
        halfDisc ({ thumb.getX(), thumb.getCentreY() }, 180.0f);
        halfDisc ({ thumb.getRight(), thumb.getCentreY() }, 0.0f);
    }

    paintTicks (g);
}

void RangeSelector::paintTicks (juce::Graphics& g)
{
    if (ticks.empty())
        return;
    const auto font = tickFont();
    g.setFont (font);
    const auto thumb = getThumbBounds();
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto lineColour = Theme::text().withAlpha (juce::jmin (1.0f, Theme::textAlphaFaint()));
    const auto shadow = juce::Colours::black;

    if (vertical)
    {
        // Starts below the strip so that the first label passes the spacing test. After that it is
        // the top of the label drawn before, so ticks must come in rising order; after a label at
        // y 200 the next needs y 183 or less.
        auto last = h + 100.0f;
        for (const auto& tick : ticks)
        {
            const auto y = valueToPixel (tick.value);
            if (y < 0.0f || y > h || y + 7.0f > last - 3.0f)
                continue;
            const auto inside = y >= thumb.getY() && y <= thumb.getBottom() ? 1.0f : 0.25f;
            g.setColour (lineColour.withMultipliedAlpha (inside));
            g.drawLine (w - 3.0f, y, w, y, 1.0f);
            g.setColour (shadow.withAlpha (0.4f * inside));
            g.drawText (tick.label, juce::Rectangle<float> (3.0f, y - 6.5f, w - 6.0f, 14.0f),
                        juce::Justification::centredRight, false);
            g.setColour (Theme::text().withAlpha (juce::jlimit (0.0f, 1.0f, inside * tick.alpha)));
            g.drawText (tick.label, juce::Rectangle<float> (2.0f, y - 7.0f, w - 6.0f, 14.0f),
                        juce::Justification::centredRight, false);
            last = y - 7.0f;
        }
        return;
    }

    auto last = -100.0f;
    for (const auto& tick : ticks)
    {
        const auto x = valueToPixel (tick.value);
        if (x < 0.0f || x > w)
            continue;
        // Label widths vary, so each is measured. A label starting less than 4 pixels after the
        // right edge of the one before is skipped, its tick line included.
        const auto bw = juce::GlyphArrangement::getStringWidth (font, tick.label) + 2.0f;
        const auto left = x - bw * 0.5f;
        if (last + 4.0f > left)
            continue;
        const auto inside = x >= thumb.getX() && x <= thumb.getRight() ? 1.0f : 0.25f;
        g.setColour (lineColour.withMultipliedAlpha (inside));
        g.drawLine (x, 0.0f, x, 3.0f, 1.0f);
        g.setColour (shadow.withAlpha (0.4f * inside));
        g.drawText (tick.label, juce::Rectangle<float> (left + 0.5f, 4.0f, bw, h - 5.0f), juce::Justification::centred,
                    false);
        g.setColour (Theme::text().withAlpha (juce::jlimit (0.0f, 1.0f, inside * tick.alpha)));
        g.drawText (tick.label, juce::Rectangle<float> (left, 3.0f, bw, h - 5.0f), juce::Justification::centred, false);
        last = x + bw * 0.5f;
    }
}
