/*
 * Assembles small SVG documents as text from path data and a colour, and has JUCE parse them into
 * drawables. Each create function writes the root element with its view box and fill or stroke,
 * adds its paths and passes the text to parseIcon with the same view box size. Colours go through
 * colourToSvgHex, and circles can be written with circlePathData. Text that is not well-formed XML
 * gives a null pointer.
 */
#include "kit/Icons.h"

namespace
{
const juce::String svgOpen = "<svg xmlns=\"http://www.w3.org/2000/svg\"";

// JUCE places a drawable by the bounds of its shapes; an invisible frame over the whole view box makes
// those bounds the view box, as an SVG viewer would.
std::unique_ptr<juce::Drawable> parseIcon (const juce::String& svgText, float viewBoxSize)
{
    const auto xml = juce::parseXML (svgText);
    if (xml == nullptr)
        return {};
    auto drawable = juce::Drawable::createFromSVG (*xml);
    if (auto* composite = dynamic_cast<juce::DrawableComposite*> (drawable.get()))
    {
        auto frame = std::make_unique<juce::DrawablePath>();
        juce::Path box;
        box.addRectangle (0.0f, 0.0f, viewBoxSize, viewBoxSize);
        frame->setPath (box);
        frame->setFill (juce::Colours::transparentBlack);
        frame->setStrokeFill (juce::Colours::transparentBlack);
        frame->setInterceptsMouseClicks (false, false);
        // The composite takes ownership of the released frame and deletes it with its other
        // children.
        composite->addAndMakeVisible (frame.release());
    }
    return drawable;
}

// The value is inserted without escaping, so it must not contain quotes or other XML markup
// characters.
juce::String quoted (const juce::String& name, const juce::String& value)
{
    return " " + name + "=\"" + value + "\"";
}
} // namespace

juce::String colourToSvgHex (juce::Colour colour)
{
    const auto argb = colour.getARGB();
    // JUCE keeps alpha in the top byte and SVG hex puts it last, so the bytes rotate: ff336699
    // becomes 336699ff. Padding restores leading zeros, as opaque black gives just "ff".
    const auto rgba = (argb << 8) | (argb >> 24);
    return "#" + juce::String::toHexString (rgba).paddedLeft ('0', 8);
}

juce::String circlePathData (float cx, float cy, float r)
{
    // The usual factor for drawing a quarter circle with one cubic curve. For r = 4.8, k is 2.651
    // and m 2.149. The path runs from the bottom over the left to the top, clockwise on screen,
    // which matters where it cuts a hole by winding.
    const auto k = r * 0.5522848f;
    const auto m = r - k;
    const auto n = [] (float v) { return juce::String (v, 3); };
    return "M" + n (cx) + " " + n (cy + r) //
           + "c" + n (-k) + " 0 " + n (-r) + " " + n (-m) + " " + n (-r) + " " + n (-r) //
           + "s" + n (m) + " " + n (-r) + " " + n (r) + " " + n (-r) //
           + "c" + n (k) + " 0 " + n (r) + " " + n (m) + " " + n (r) + " " + n (r) //
           + "s" + n (-m) + " " + n (r) + " " + n (-r) + " " + n (r) //
           + "z";
}

std::unique_ptr<juce::Drawable> createOutlineIcon (const juce::String& pathElements, juce::Colour colour)
{
    return parseIcon (svgOpen + quoted ("fill", "none") + quoted ("viewBox", "0 0 24 24") +
                          quoted ("stroke-width", "1.5") + quoted ("stroke", colourToSvgHex (colour)) + ">" +
                          pathElements + "</svg>",
                      24.0f);
}

std::unique_ptr<juce::Drawable> createFilledIcon (const juce::String& pathElements, juce::Colour colour)
{
    return parseIcon (svgOpen + quoted ("viewBox", "0 0 24 24") + quoted ("fill", colourToSvgHex (colour)) + ">" +
                          pathElements + "</svg>",
                      24.0f);
}

std::unique_ptr<juce::Drawable> createPathIcon (const juce::StringArray& pathData, juce::Colour colour, int viewBoxSize,
                                                bool evenOdd)
{
    const auto size = juce::String (viewBoxSize);
    auto text =
        svgOpen + quoted ("viewBox", "0 0 " + size + " " + size) + quoted ("fill", colourToSvgHex (colour)) + ">";
    // The paths inherit the fill from the root, but each is filled separately, so a hole must be
    // in the same string as the shape it cuts.
    for (const auto& d : pathData)
        text << "<path" << (evenOdd ? quoted ("fill-rule", "evenodd") : juce::String()) << quoted ("d", d) << "/>";
    return parseIcon (text + "</svg>", (float) viewBoxSize);
}

std::unique_ptr<juce::Drawable> createPathIcon1 (const juce::String& pathData, juce::Colour colour, int viewBoxSize,
                                                 bool evenOdd)
{
    return createPathIcon (juce::StringArray (pathData), colour, viewBoxSize, evenOdd);
}

std::unique_ptr<juce::Drawable> createMultiColourIcon (const std::vector<std::pair<juce::String, float>>& paths,
                                                       juce::Colour colour)
{
    auto text = svgOpen + quoted ("viewBox", "0 0 24 24") + ">";
    // Each alpha scales the colour's own alpha, and later paths are painted over earlier ones.
    for (const auto& [d, alpha] : paths)
        text << "<path" << quoted ("fill", colourToSvgHex (colour.withMultipliedAlpha (alpha))) << quoted ("d", d)
             << "/>";
    return parseIcon (text + "</svg>", 24.0f);
}
