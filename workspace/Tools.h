#pragma once

#include "document/Document.h"
#include "document/Vec3.h"

#include <juce_graphics/juce_graphics.h>

namespace kestrovane
{
// The arithmetic of the drags, apart from the view so that it can be checked by itself. Mouse offsets are
// view pixels from the drag's baseline.

// A resize: right and up enlarge, e per 100 px, kept within [0.01, 12].
double resizedRadius (double startRadius, double dx, double dy);

// A move along an axis: the mouse offset measured along `unitStep`, the screen vector of one unit of
// distance along the axis, added to the distance of the start position's point and read back through the
// axis's own span, so that the result follows the mouse on both sides of a warped or biased centre. Kept
// within [-1, 1].
double draggedAxisPosition (const Document::Axis& axis, double startPosition, juce::Point<double> offset,
                            juce::Point<double> unitStep);

// An axis turned in its slice (normal n) by the angle from the unit start hit to the unit hit; d0 lies
// in the slice. The result has unit length.
Vec3 turnedDirection (const Vec3& d0, const Vec3& startHit, const Vec3& hit, const Vec3& n);

// The point of the line through `anchor` along the unit `axis` nearest to `point`.
Vec3 projectOntoLine (const Vec3& point, const Vec3& anchor, const Vec3& axis);

// The Style Painter's cursor: 24 x 24 pixels, its hot spot at the brush tip.
juce::Image makeBrushImage();
constexpr int brushHotSpotX = 3, brushHotSpotY = 21;
} // namespace kestrovane
