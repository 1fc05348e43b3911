/*
 * Provides a slider with strict number entry, a table of named colours, and buttons that show a
 * colour or a sample of a drawing style. The slider sends typed text through parseTypedNumber and
 * keeps its value when the text is refused. Swatches and style cells draw their own content, then
 * share one helper for hover, press and selection. StyleWell creates three cells and passes them a
 * common mode, colour and selected index; a click on a cell goes through setSelectedIndex, which
 * updates the cells before it calls onChange.
 */
#include "app/StyleWidgets.h"

#include "kit/Theme.h"

#include <charconv>
#include <cmath>
#include <string>

namespace kestrovane
{
namespace
{
// The bounds less `amount` on each side, never negative in size.
juce::Rectangle<float> shrunk (juce::Rectangle<float> r, float amount)
{
    // The clamp matters for tiny bounds: a width of 1.5 shrunk by 1 becomes 0, around the same
    // centre.
    return r.withSizeKeepingCentre (juce::jmax (0.0f, r.getWidth() - 2.0f * amount),
                                    juce::jmax (0.0f, r.getHeight() - 2.0f * amount));
}

// The pressed or hovered wash and the outline shared by swatches and style cells.
void paintChipState (juce::Graphics& g, juce::Rectangle<float> chip, float corner, bool over, bool down,
                     float hoverAlpha, bool selected)
{
    // Press wins over hover, so at most one wash is laid on the chip. The outline comes after it
    // and is not tinted.
    if (down)
    {
        g.setColour (juce::Colours::black.withAlpha (0.15f));
        g.fillRoundedRectangle (chip, corner);
    }
    else if (over)
    {
        g.setColour (juce::Colours::white.withAlpha (hoverAlpha));
        g.fillRoundedRectangle (chip, corner);
    }
    if (selected)
    {
        g.setColour (Theme::textStrong());
        // A stroke is centred on its path, so an inset of half its width keeps it within the chip:
        // 1 for this one, 0.5 for the thinner rim below.
        g.drawRoundedRectangle (shrunk (chip, 1.0f), corner, 2.0f);
    }
    else
    {
        // A black rim vanishes on the dark panel, and with it the black crayon: there the rim is white.
        g.setColour ((Theme::isDark() ? juce::Colours::white : juce::Colours::black).withAlpha (0.25f));
        g.drawRoundedRectangle (shrunk (chip, 0.5f), corner, 1.0f);
    }
}
} // namespace

// Gives a number only when the whole trimmed text is one finite decimal value from minimum to
// maximum, both included. Anything else, empty text too, gives nothing.
std::optional<double> parseTypedNumber (const juce::String& text, double minimum, double maximum)
{
    const auto trimmed = text.trim();
    // The character filter also keeps out words such as "inf" and "nan", which from_chars would
    // accept.
    if (trimmed.isEmpty() || trimmed.length() > maxTypedNumberLength || !trimmed.containsOnly ("0123456789.eE+-"))
        return {};

    const auto utf8 = trimmed.toStdString();
    const char* first = utf8.data();
    const char* const last = first + utf8.size();
    // from_chars takes no plus sign; a stream extraction takes one, so one is allowed before the digits.
    if (*first == '+')
    {
        ++first;
        // A second sign is refused here because from_chars takes a minus itself: "+-5" would
        // otherwise read as -5.
        if (first == last || *first == '+' || *first == '-')
            return {};
    }
    double value = 0.0;
    // from_chars ignores the locale, so the decimal separator is a dot everywhere.
    const auto [end, error] = std::from_chars (first, last, value, std::chars_format::general);
    // from_chars stops at the first character it cannot use, so the end must be compared: "1.5.2"
    // stops after 1.5 and is refused. A value too large for a double, such as 1e999, comes back as
    // an error.
    if (error != std::errc() || end != last || !std::isfinite (value))
        return {};
    if (value < minimum || value > maximum)
        return {};
    return value + 0.0; // -0 reads as 0
}

juce::String ContinuousValueSlider::getTextFromValue (double value)
{
    // Three decimals turn -0.0004 into "-0.000", which is then shown without its sign.
    auto text = juce::String (value, 3);
    if (text == "-0.000")
        text = "0.000";
    return text;
}

// Refused text calls onInvalid and gives back the current value, so the slider stays where it was.
// With 0.12345 stored and 0.123 shown, confirming 0.123 returns 0.12345.
double ContinuousValueSlider::getValueFromText (const juce::String& text)
{
    const auto current = getValue();
    const auto parsed = parseTypedNumber (text, getMinimum(), getMaximum());
    if (!parsed.has_value())
    {
        if (onInvalid)
            onInvalid();
        return current;
    }
    // Confirming the shown text must not round the stored value to three decimals.
    if (text.trim() == getTextFromValue (current))
        return current;
    return *parsed;
}

// Searches the children for the label that juce::Slider creates as its text box; null when there
// is none. Do not keep the pointer: the slider replaces the label at times, for example when the
// look and feel changes.
juce::Label* ContinuousValueSlider::getValueBox() const
{
    for (auto* child : getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

void ContinuousValueSlider::mouseDown (const juce::MouseEvent& e)
{
    // The flag is true for the length of the base class call and then gets its earlier value back,
    // so code reached from that call can tell that the mouse is at work. The drag and release
    // handlers do the same.
    const juce::ScopedValueSetter<bool> mouse (handlingMouse, true);
    juce::Slider::mouseDown (e);
}

void ContinuousValueSlider::mouseDrag (const juce::MouseEvent& e)
{
    const juce::ScopedValueSetter<bool> mouse (handlingMouse, true);
    juce::Slider::mouseDrag (e);
}

void ContinuousValueSlider::mouseUp (const juce::MouseEvent& e)
{
    const juce::ScopedValueSetter<bool> mouse (handlingMouse, true);
    juce::Slider::mouseUp (e);
}

// Colours are written as alpha, red, green, blue, and every entry is opaque. The size is fixed: an
// entry too many fails to compile, while one too few leaves a value-initialised entry at the end.
const std::array<Crayon, 48> crayonPalette { {
    { "Salmon", 0xFFFF7E79 },     { "Cantaloupe", 0xFFFFD479 }, { "Banana", 0xFFFFFC79 },
    { "Honeydew", 0xFFD4FB79 },   { "Flora", 0xFF73FA79 },      { "Spindrift", 0xFF73FCD6 },
    { "Ice", 0xFF73FDFF },        { "Sky", 0xFF76D6FF },        { "Orchid", 0xFF7A81FF },
    { "Lavender", 0xFFD783FF },   { "Bubblegum", 0xFFFF85FF },  { "Carnation", 0xFFFF8AD8 },
    { "Maraschino", 0xFFFF2600 }, { "Tangerine", 0xFFFF9300 },  { "Lemon", 0xFFFFFB00 },
    { "Lime", 0xFF8EFA00 },       { "Spring", 0xFF00F900 },     { "Sea Foam", 0xFF00FA92 },
    { "Turquoise", 0xFF00FDFF },  { "Aqua", 0xFF0096FF },       { "Blueberry", 0xFF0433FF },
    { "Grape", 0xFF9437FF },      { "Magenta", 0xFFFF40FF },    { "Strawberry", 0xFFFF2F92 },
    { "Cayenne", 0xFF941100 },    { "Mocha", 0xFF945200 },      { "Asparagus", 0xFF929000 },
    { "Fern", 0xFF4F8F00 },       { "Clover", 0xFF008F00 },     { "Moss", 0xFF009051 },
    { "Teal", 0xFF009193 },       { "Ocean", 0xFF005493 },      { "Midnight", 0xFF011993 },
    { "Eggplant", 0xFF531B93 },   { "Plum", 0xFF942193 },       { "Maroon", 0xFF941751 },
    { "Licorice", 0xFF000000 },   { "Lead", 0xFF212121 },       { "Tungsten", 0xFF424242 },
    { "Iron", 0xFF5E5E5E },       { "Steel", 0xFF797979 },      { "Tin", 0xFF919191 },
    { "Nickel", 0xFF929292 },     { "Aluminum", 0xFFA9A9A9 },   { "Magnesium", 0xFFC0C0C0 },
    { "Silver", 0xFFD6D6D6 },     { "Mercury", 0xFFEBEBEB },    { "Snow", 0xFFFFFFFF },
} };

PaletteSwatch::PaletteSwatch (juce::Colour colour)
    : juce::Button ({})
    , swatchColour (colour)
{
    setRepaintsOnMouseActivity (true);
    setWantsKeyboardFocus (false);
}

void PaletteSwatch::setSelected (bool selected)
{
    if (swatchSelected == selected)
        return;
    swatchSelected = selected;
    repaint();
}

void PaletteSwatch::paintButton (juce::Graphics& g, bool over, bool down)
{
    const auto chip = shrunk (getLocalBounds().toFloat(), 1.0f);
    g.setColour (swatchColour);
    g.fillRoundedRectangle (chip, 4.0f);
    paintChipState (g, chip, 4.0f, over, down, 0.2f, swatchSelected);
}

// The style number picks the drawing in both modes: 0 is a plain line or a glass sphere, 1 a
// dashed line or a wire sphere, 2 a glowing line or a soft sphere.
StyleCell::StyleCell (int style)
    : juce::Button ({})
    , cellStyle (style)
{
    setRepaintsOnMouseActivity (true);
    setWantsKeyboardFocus (false);
}

void StyleCell::setEdgeMode (bool edgeMode)
{
    cellEdgeMode = edgeMode;
    repaint();
}

void StyleCell::setCellColour (juce::Colour colour)
{
    cellColour = colour;
    repaint();
}

void StyleCell::setSelected (bool selected)
{
    if (cellSelected == selected)
        return;
    cellSelected = selected;
    repaint();
}

void StyleCell::paintButton (juce::Graphics& g, bool over, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    if (cellEdgeMode)
        paintLine (g, bounds);
    else
        paintSphere (g, bounds);
    // Painted last, so that the wash covers the sample and the selection outline stays on top.
    paintChipState (g, shrunk (bounds, 2.0f), 6.0f, over, down, 0.12f, cellSelected);
}

void StyleCell::paintLine (juce::Graphics& g, juce::Rectangle<float> b)
{
    const auto cy = b.getY() + b.getHeight() / 2.0f;
    const auto x0 = b.getX() + 12.0f;
    const auto x1 = b.getRight() - 12.0f;
    // The wide, faint halo goes down first so that the 2-wide core lies over it.
    if (cellStyle == 2)
    {
        g.setColour (cellColour.withAlpha (0.22f));
        g.drawLine (x0, cy, x1, cy, 5.0f);
    }
    g.setColour (cellColour.withAlpha (0.85f));
    if (cellStyle == 1)
    {
        juce::Path line;
        line.startNewSubPath (x0, cy);
        line.lineTo (x1, cy);
        // Lengths alternate between drawn and skipped: 7 on, 5 off, repeating every 12. The result
        // is already the outline of the stroke, which is why it is filled and not stroked.
        const float dashes[] = { 7.0f, 5.0f };
        juce::Path dashed;
        juce::PathStrokeType (2.0f).createDashedStroke (dashed, line, dashes, 2);
        g.fillPath (dashed);
    }
    else
    {
        g.drawLine (x0, cy, x1, cy, 2.0f);
    }
}

void StyleCell::paintSphere (juce::Graphics& g, juce::Rectangle<float> b)
{
    const auto cy = b.getY() + b.getHeight() / 2.0f;
    // Half the smaller side less a margin of 9: a cell of 60 by 40 gives r = 11. At 18 or less no
    // sphere is drawn.
    const auto r = juce::jmin (b.getWidth(), b.getHeight()) / 2.0f - 9.0f;
    if (r <= 0.0f)
        return;
    const auto left = b.getX() + b.getWidth() / 2.0f - r;
    const auto top = cy - r;
    const auto cx = left + r;
    const juce::Rectangle<float> sphere (left, top, 2.0f * r, 2.0f * r);

    if (cellStyle == 1)
    {
        g.setColour (cellColour.withAlpha (0.1f));
        g.fillEllipse (sphere);
        g.setColour (cellColour.withAlpha (0.45f));
        g.drawEllipse (sphere, 1.2f);
        // An upright and a flat ellipse suggest the wire globe. The offset of 0.55 r centres each
        // one on the sphere, since 0.55 r plus half of 0.9 r is r.
        g.drawEllipse (left + 0.55f * r, top, 0.9f * r, 2.0f * r, 1.0f);
        g.drawEllipse (left, top + 0.55f * r, 2.0f * r, 0.9f * r, 1.0f);
        return;
    }

    const auto glass = cellStyle == 0;
    const auto hx = cx - 0.35f * r;
    const auto hy = cy - 0.35f * r;
    // A radial gradient around a point up and left of the middle. Its radius is the distance from
    // there to the sphere's centre, about 0.5 r; beyond that the fainter colour holds out to the
    // rim.
    g.setGradientFill (juce::ColourGradient (cellColour.withAlpha (glass ? 0.42f : 0.34f), hx, hy,
                                             cellColour.withAlpha (glass ? 0.1f : 0.04f), cx, cy, true));
    g.fillEllipse (sphere);
    if (glass)
    {
        g.setColour (juce::Colours::white.withAlpha (0.5f));
        // The glint is centred on hx but sits mostly above hy, from 0.24 r over it to 0.04 r
        // below.
        g.fillEllipse (hx - 0.2f * r, hy - 0.24f * r, 0.4f * r, 0.28f * r);
    }
    g.setColour (cellColour.withAlpha (glass ? 0.55f : 0.28f));
    g.drawEllipse (sphere, glass ? 1.2f : 1.0f);
}

StyleWell::StyleWell()
{
    for (int style = 0; style < 3; ++style)
    {
        auto* cell = cells.add (new StyleCell (style));
        cell->onClick = [this, style] { setSelectedIndex (style, true); };
        addAndMakeVisible (cell);
    }
    // The cells must exist by now, since both calls hand their state on to them. The selection is
    // set without calling onChange.
    setEdgeMode (false);
    setSelectedIndex (0, false);
}

void StyleWell::setEdgeMode (bool shouldBeEdgeMode)
{
    edgeMode = shouldBeEdgeMode;
    static const juce::StringArray lineNames { "Hairline", "Dashed", "Glow" };
    static const juce::StringArray sphereNames { "Glass", "Wire", "Soft" };
    const auto& names = edgeMode ? lineNames : sphereNames;
    for (auto* cell : cells)
    {
        cell->setEdgeMode (edgeMode);
        // Names are looked up by style number, so their order must match what StyleCell draws for
        // 0, 1 and 2.
        cell->setTooltip (names[cell->getCellStyle()]);
    }
}

void StyleWell::setColour (juce::Colour colour)
{
    for (auto* cell : cells)
        cell->setCellColour (colour);
}

void StyleWell::setSelectedIndex (int index, bool notify)
{
    // An index out of range is clamped, so 5 selects 2, and onChange receives the clamped value.
    selectedIndex = juce::jlimit (0, 2, index);
    for (auto* cell : cells)
        cell->setSelected (cell->getCellStyle() == selectedIndex);
    // There is no check for a change: clicking the cell that is already selected notifies again.
    if (notify && onChange)
        onChange (selectedIndex);
}

void StyleWell::resized()
{
    // The 16 is two gaps of 8. A width of 196 gives cells 60 wide at x = 0, 68 and 136; what the
    // division leaves over stays free at the right.
    const auto cellWidth = (getWidth() - 16) / 3;
    for (int i = 0; i < cells.size(); ++i)
        cells[i]->setBounds (i * (cellWidth + 8), 0, cellWidth, getHeight());
}
} // namespace kestrovane
