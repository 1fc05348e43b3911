/*
 * Paints the panel header, hit-tests its icons and keeps a scrolling row list as wide as its
 * viewport allows. Layout runs downwards: layOutBelowHeader places the viewport, fitListToViewport
 * gives the list a width, and a rebuild ends in finishRebuild, which sets the list's height. The
 * hovered row and zone are kept in the list between mouse events.
 */
#include "annotations/AnnotationPanelParts.h"

#include "kit/Theme.h"

namespace AnnotationPanels
{
namespace
{
constexpr int iconTop = 16, iconSize = 12;
} // namespace

void paintHeader (juce::Graphics& g, const juce::String& title, int width, int height)
{
    g.setColour (Theme::textNormal());
    g.setFont (juce::Font (juce::FontOptions (12.0f, juce::Font::bold)));
    g.drawText (title, 8, 0, juce::jmax (0, width - 16), juce::jmin (headerHeight, height),
                juce::Justification::centredLeft, true);
    g.setColour (Theme::textGhost());
    g.fillRect (0, headerHeight, width, 1);
}

void paintHeaderIcon (juce::Graphics& g, juce::Drawable* icon, int width, int offset, bool hovered)
{
    if (icon == nullptr)
        return;
    const auto opacity = hovered ? 1.0f : 0.8f;
    icon->drawWithin (g, juce::Rectangle<int> (width - offset, iconTop, iconSize, iconSize).toFloat(),
                      juce::RectanglePlacement::centred, opacity);
}

bool inHeaderBox (juce::Point<int> position, int width, int offset)
{
    // The box is half-open: width 200 and offset 24 give x 176 to 187 and y 16 to 27, the area
    // paintHeaderIcon draws into.
    return position.x >= width - offset && position.x < width - offset + iconSize && position.y >= iconTop &&
           position.y <= iconTop + iconSize - 1;
}

bool iconColourChanged (juce::Colour& iconColour)
{
    const auto wanted = Theme::textNormal();
    if (wanted == iconColour)
        return false;
    iconColour = wanted;
    return true;
}

void RowList::layoutFor (int width)
{
    // setSize calls resized only when the size changes, so an unchanged width needs the direct
    // rebuild.
    if (width != getWidth())
        setSize (width, getHeight()); // resized rebuilds
    else
        rebuildRows();
}

void RowList::resized()
{
    rebuildRows();
}

void RowList::finishRebuild (int rowsHeight)
{
    // The size goes first because the bounds test below needs the new height. Rows may have moved
    // under a still mouse, so the hovered row is looked up again; hoverZone keeps its value until
    // the next setHover.
    setSize (getWidth(), juce::jmax (1, rowsHeight));
    const auto mouse = getMouseXYRelative();
    hoverRow = isMouseOver (true) && getLocalBounds().contains (mouse) ? rowAt (mouse.y) : -1;
}

void RowList::setHover (int row, int zone)
{
    setMouseCursor (zone != 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    if (row == hoverRow && zone == hoverZone)
        return;
    hoverRow = row;
    hoverZone = zone;
    repaint();
}

void RowList::mouseExit (const juce::MouseEvent&)
{
    setHover (-1, 0);
}

void setUpViewport (juce::Viewport& viewport, RowList& list)
{
    viewport.setScrollBarsShown (true, false);
    viewport.setViewedComponent (&list, false);
    tintScrollbar (viewport);
}

void tintScrollbar (juce::Viewport& viewport)
{
    // The scrollbar stores the colour, so a theme change takes another call to reach it.
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, Theme::textHoverSoft());
}

void layOutBelowHeader (juce::Rectangle<int> panelBounds, juce::Viewport& viewport, RowList& list)
{
    panelBounds.removeFromTop (juce::jmin (headerHeight, panelBounds.getHeight()));
    viewport.setBounds (panelBounds);
    fitListToViewport (viewport, list);
}

void fitListToViewport (juce::Viewport& viewport, RowList& list)
{
    list.layoutFor (viewport.getWidth());
    // The viewport shows or hides its bar as the list is resized; narrower rows only grow taller, so the
    // bar stays once it is needed and one more pass settles the width.
    const auto visible = viewport.getMaximumVisibleWidth();
    // With a 200 px viewport and an 8 px bar, the first pass uses 200 and the second 192.
    if (visible < list.getWidth())
        list.layoutFor (visible);
}
} // namespace AnnotationPanels
