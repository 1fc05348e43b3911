/*
 * Fills the panel according to its style and then lets the subclass draw. Setters and theme
 * changes only request a repaint.
 */
#include "kit/ChromePanel.h"

ChromePanel::ChromePanel (int initialStyle)
    : style (initialStyle)
{
    Theme::addListener (this);
}

ChromePanel::~ChromePanel()
{
    Theme::removeListener (this);
}

void ChromePanel::setStyle (int newStyle)
{
    if (style == newStyle)
        return;
    style = newStyle;
    repaint();
}

void ChromePanel::setCornerRadius (float radius)
{
    // Clamped before the comparison, so -5 on a panel with square corners counts as no change.
    radius = juce::jmax (0.0f, radius);
    if (juce::exactlyEqual (cornerRadius, radius))
        return;
    cornerRadius = radius;
    repaint();
}

void ChromePanel::paint (juce::Graphics& g)
{
    if (style != 0)
    {
        const auto bounds = getLocalBounds().toFloat();
        juce::Path shape;
        if (cornerRadius > 0.0f)
            shape.addRoundedRectangle (bounds, cornerRadius);
        else
            shape.addRectangle (bounds);
        Theme::fillPanel (g, shape);
        // The tint goes over the panel fill, which every nonzero style gets.
        if (style == 2)
            Theme::fillSurface (g, shape);
    }
    paintContent (g);
}

void ChromePanel::themeChanged()
{
    repaint();
}
