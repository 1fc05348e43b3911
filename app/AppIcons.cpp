/*
 * Builds the application's icons from code instead of image files. iconPath describes each one as
 * open and closed lines on a grid of about 24 by 24 units, with y growing downward, and makeIcon
 * strokes that path in a given colour. setIcon hands a button a function that calls makeIcon, so
 * the button can ask for the same icon in different colours.
 */
#include "app/AppIcons.h"

#include "kit/LedToolButton.h"

#include <initializer_list>

namespace kestrovane
{
namespace
{
using Point = juce::Point<float>;

// Starts a subpath of its own, so the line isn't joined to what was drawn before it.
void addLine (juce::Path& path, Point a, Point b)
{
    path.startNewSubPath (a);
    path.lineTo (b);
}

void addPolyline (juce::Path& path, std::initializer_list<Point> points, bool closed = false)
{
    // The first point is read without a check, so the list must not be empty.
    auto it = points.begin();
    path.startNewSubPath (*it);
    for (++it; it != points.end(); ++it)
        path.lineTo (*it);
    // Closing gives the starting corner a proper join, where repeating the first point would leave
    // two line caps.
    if (closed)
        path.closeSubPath();
}

void addPolygon (juce::Path& path, std::initializer_list<Point> points)
{
    addPolyline (path, points, true);
}

// Overlapping shapes are fine here because the path is only stroked, never filled.
juce::Path iconPath (Icon icon)
{
    juce::Path p;
    switch (icon)
    {
        case Icon::inflexion:
            // All three ellipses share the centre (12, 12).
            p.addEllipse (3, 3, 18, 18);
            p.addEllipse (7, 3, 10, 18);
            p.addEllipse (3, 8, 18, 8);
            break;
        case Icon::axis:
            p.addEllipse (3, 3, 18, 18);
            addLine (p, { 3, 21 }, { 21, 3 });
            break;
        case Icon::edge:
            p.addEllipse (3, 14, 6, 6);
            p.addEllipse (15, 4, 6, 6);
            // The line's ends lie about 2.9 units from the centres of the circles, whose radius is
            // 3, so it meets their rims without crossing them.
            addLine (p, { 8.5f, 15.5f }, { 15.5f, 8.5f });
            break;
        case Icon::interact:
            addPolygon (p, { { 5, 3 }, { 19, 13 }, { 12, 14 }, { 9, 21 } });
            break;
        case Icon::pan:
            addLine (p, { 3, 12 }, { 21, 12 });
            addLine (p, { 12, 3 }, { 12, 21 });
            // Each arrowhead's middle point is an end of one of the two lines, so moving a line
            // means moving its heads.
            addPolyline (p, { { 6, 9 }, { 3, 12 }, { 6, 15 } });
            addPolyline (p, { { 18, 9 }, { 21, 12 }, { 18, 15 } });
            addPolyline (p, { { 9, 6 }, { 12, 3 }, { 15, 6 } });
            addPolyline (p, { { 9, 18 }, { 12, 21 }, { 15, 18 } });
            break;
        case Icon::zoom:
            p.addEllipse (3, 3, 13, 13);
            // The handle starts near the rim of the circle, and the cross is centred on the
            // circle's own centre, (9.5, 9.5).
            addLine (p, { 14, 14 }, { 21, 21 });
            addLine (p, { 6, 9.5f }, { 13, 9.5f });
            addLine (p, { 9.5f, 6 }, { 9.5f, 13 });
            break;
        case Icon::rotate:
            p.startNewSubPath (20, 8);
            // The two curves meet at (3, 12) with vertical tangents, which keeps the join smooth.
            // Control points may leave the grid, as -1 and 24 do here, since the curve only bends
            // toward them.
            p.cubicTo (16, -1, 3, 2, 3, 12);
            p.cubicTo (3, 21, 16, 24, 21, 15);
            // The arrowhead's corner is the curve's starting point, (20, 8).
            addPolyline (p, { { 20, 2 }, { 20, 8 }, { 14, 8 } });
            break;
        case Icon::enterInflexion:
            addLine (p, { 4, 12 }, { 20, 12 });
            addPolyline (p, { { 14, 6 }, { 20, 12 }, { 14, 18 } });
            break;
        case Icon::leaveInflexion:
            addLine (p, { 4, 12 }, { 20, 12 });
            addPolyline (p, { { 10, 6 }, { 4, 12 }, { 10, 18 } });
            break;
        case Icon::focus:
            // The circle spans 6 to 18, so each tick crosses its rim by one unit.
            p.addEllipse (6, 6, 12, 12);
            addLine (p, { 12, 1 }, { 12, 7 });
            addLine (p, { 12, 17 }, { 12, 23 });
            addLine (p, { 1, 12 }, { 7, 12 });
            addLine (p, { 17, 12 }, { 23, 12 });
            break;
        case Icon::resetView:
            addPolygon (p, { { 3, 11 }, { 12, 3 }, { 21, 11 }, { 21, 21 }, { 3, 21 } });
            break;
        case Icon::newDocument:
            addPolygon (p, { { 5, 2 }, { 15, 2 }, { 20, 7 }, { 20, 22 }, { 5, 22 } });
            // The fold runs between the two ends of the outline's cut corner.
            addPolyline (p, { { 15, 2 }, { 15, 7 }, { 20, 7 } });
            break;
        case Icon::open:
            addPolygon (p, { { 2, 6 }, { 9, 6 }, { 11, 9 }, { 22, 9 }, { 20, 21 }, { 3, 21 } });
            break;
        case Icon::save:
            p.addRectangle (3, 3, 18, 18);
            // The inner rectangles share the outer one's top and bottom edges.
            p.addRectangle (7, 3, 9, 6);
            p.addRectangle (7, 14, 10, 7);
            break;
        case Icon::importInflexion:
            p.addEllipse (3, 3, 18, 18);
            addLine (p, { 12, 6 }, { 12, 18 });
            // Differs from the export icon only in the arrowhead, whose tip is at the lower end of
            // the shaft here and at the upper end there.
            addPolyline (p, { { 7, 13 }, { 12, 18 }, { 17, 13 } });
            break;
        case Icon::exportInflexion:
            p.addEllipse (3, 3, 18, 18);
            addLine (p, { 12, 6 }, { 12, 18 });
            addPolyline (p, { { 7, 11 }, { 12, 6 }, { 17, 11 } });
            break;
        case Icon::stylePainter:
            addPolygon (p, { { 14, 8 }, { 5, 17 }, { 4, 21 }, { 8, 20 }, { 17, 11 } });
            addLine (p, { 12, 6 }, { 19, 13 });
            // This outline is left open at the end that meets the crossing line.
            p.startNewSubPath (15, 8);
            p.lineTo (18, 4);
            p.cubicTo (21, 1, 24, 4, 21, 7);
            p.lineTo (17, 10);
            break;
        case Icon::trash:
            addLine (p, { 4, 6 }, { 20, 6 });
            addPolyline (p, { { 9, 6 }, { 9, 3 }, { 15, 3 }, { 15, 6 } });
            addPolyline (p, { { 6.5f, 6 }, { 8, 21 }, { 16, 21 }, { 17.5f, 6 } });
            addLine (p, { 10.5f, 10 }, { 10.5f, 17 });
            addLine (p, { 13.5f, 10 }, { 13.5f, 17 });
            break;
        default:
            // An icon without a case gives an empty path, so makeIcon still returns a drawable,
            // but one that shows nothing.
            break;
    }
    return p;
}
} // namespace

std::unique_ptr<juce::Drawable> makeIcon (Icon icon, juce::Colour colour)
{
    auto drawable = std::make_unique<juce::DrawablePath>();
    drawable->setPath (iconPath (icon));
    // The transparent fill keeps closed shapes hollow, leaving only their outlines.
    drawable->setFill (juce::Colours::transparentBlack);
    drawable->setStrokeFill (colour);
    // The width is in grid units, so it scales with the icon.
    drawable->setStrokeType (juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return drawable;
}

void setIcon (LedToolButton& button, Icon icon)
{
    // The icon is captured by value because the button may call the function after setIcon has
    // returned.
    button.setIcon ([icon] (juce::Colour colour) { return makeIcon (icon, colour); });
}
} // namespace kestrovane
