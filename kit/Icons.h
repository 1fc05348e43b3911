#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>
#include <vector>

// Icons are written as small SVG texts with the colour in them and parsed on every call, so that a control
// can rebuild its icon in a new colour. Each builder returns an empty pointer when the text does not parse.
// A returned drawable's bounds are its whole view box, so that placing it in a box keeps a small shape small.

// "#" and eight lower-case hexadecimal digits red, green, blue, alpha.
juce::String colourToSvgHex (juce::Colour colour);

// Path data of a circle: four cubic quarter arcs from the bottom through the left, top and right, every
// number with three decimals.
juce::String circlePathData (float cx, float cy, float r);

// 24 units, stroked 1.5 wide in the colour and not filled; pathElements are complete path elements.
std::unique_ptr<juce::Drawable> createOutlineIcon (const juce::String& pathElements, juce::Colour colour);
// 24 units, filled in the colour.
std::unique_ptr<juce::Drawable> createFilledIcon (const juce::String& pathElements, juce::Colour colour);
// viewBoxSize units square, one filled path per path-data text.
std::unique_ptr<juce::Drawable> createPathIcon (const juce::StringArray& pathData, juce::Colour colour, int viewBoxSize,
                                                bool evenOdd);
std::unique_ptr<juce::Drawable> createPathIcon1 (const juce::String& pathData, juce::Colour colour, int viewBoxSize,
                                                 bool evenOdd);
// 24 units; each path is filled in the colour with its alpha multiplied by the paired factor, later over earlier.
std::unique_ptr<juce::Drawable> createMultiColourIcon (const std::vector<std::pair<juce::String, float>>& paths,
                                                       juce::Colour colour);

// The kit's icon set, each usable as an icon factory.
namespace Icons
{
std::unique_ptr<juce::Drawable> plus (juce::Colour colour);
std::unique_ptr<juce::Drawable> pencil (juce::Colour colour);
std::unique_ptr<juce::Drawable> cursor (juce::Colour colour);
std::unique_ptr<juce::Drawable> sidebar (juce::Colour colour);
std::unique_ptr<juce::Drawable> menu (juce::Colour colour);
std::unique_ptr<juce::Drawable> camera (juce::Colour colour);
std::unique_ptr<juce::Drawable> lifebuoy (juce::Colour colour);
std::unique_ptr<juce::Drawable> inbox (juce::Colour colour);
std::unique_ptr<juce::Drawable> eye (juce::Colour colour);
std::unique_ptr<juce::Drawable> eyeSlash (juce::Colour colour);
std::unique_ptr<juce::Drawable> bookmark (juce::Colour colour);
std::unique_ptr<juce::Drawable> bookmarkSlash (juce::Colour colour);
std::unique_ptr<juce::Drawable> tag (juce::Colour colour);
std::unique_ptr<juce::Drawable> sparkles (juce::Colour colour);
std::unique_ptr<juce::Drawable> download (juce::Colour colour);
std::unique_ptr<juce::Drawable> speaker (juce::Colour colour);
std::unique_ptr<juce::Drawable> speechBubble (juce::Colour colour);
std::unique_ptr<juce::Drawable> barChart (juce::Colour colour);
std::unique_ptr<juce::Drawable> refresh (juce::Colour colour);
std::unique_ptr<juce::Drawable> layers (juce::Colour colour);
std::unique_ptr<juce::Drawable> frameCorners (juce::Colour colour);
std::unique_ptr<juce::Drawable> textFrame (juce::Colour colour);
std::unique_ptr<juce::Drawable> compass (juce::Colour colour);
std::unique_ptr<juce::Drawable> dish (juce::Colour colour);
std::unique_ptr<juce::Drawable> pause (juce::Colour colour);
std::unique_ptr<juce::Drawable> broadcast (juce::Colour colour);
std::unique_ptr<juce::Drawable> deleteCircle (juce::Colour colour);
std::unique_ptr<juce::Drawable> infinity (juce::Colour colour);
std::unique_ptr<juce::Drawable> update (juce::Colour colour);
std::unique_ptr<juce::Drawable> cog (juce::Colour colour);
std::unique_ptr<juce::Drawable> dot (juce::Colour colour);
std::unique_ptr<juce::Drawable> brush (juce::Colour colour);
std::unique_ptr<juce::Drawable> themeToggle (juce::Colour colour);
std::unique_ptr<juce::Drawable> menuCompact (juce::Colour colour);
std::unique_ptr<juce::Drawable> lineFlat (juce::Colour colour);
std::unique_ptr<juce::Drawable> lineRising (juce::Colour colour);
std::unique_ptr<juce::Drawable> lineSteep (juce::Colour colour);
std::unique_ptr<juce::Drawable> lineKnee (juce::Colour colour);
std::unique_ptr<juce::Drawable> undo (juce::Colour colour);
std::unique_ptr<juce::Drawable> redo (juce::Colour colour);
std::unique_ptr<juce::Drawable> chartLineArea (juce::Colour colour);
std::unique_ptr<juce::Drawable> chartLineShade (juce::Colour colour);
std::unique_ptr<juce::Drawable> chartLine (juce::Colour colour);
std::unique_ptr<juce::Drawable> chartLineRange (juce::Colour colour);
std::unique_ptr<juce::Drawable> chartArea (juce::Colour colour);
} // namespace Icons
