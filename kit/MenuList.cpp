/*
 * Stacks the menu's rows from top to bottom, draws them and turns mouse and keys into a choice.
 * setItems records where each row starts and the total height; hit tests, painting and scrolling
 * read those records, so items and rowTops must change together. Mouse and arrow keys share one
 * hover row, which Return and Space act on. A choice ends in onChosen with the item's id; the list
 * itself neither closes the menu nor changes a tick.
 */
#include "kit/MenuModal.h"

#include <cmath>

namespace
{
constexpr int itemHeight = 30;
constexpr int separatorHeight = 9;
constexpr int sidePadding = 12;
constexpr int tickColumn = 18;
constexpr int keyGap = 8;

juce::Font rowFont()
{
    return juce::Font (juce::FontOptions (13.0f));
}
} // namespace

MenuModal::MenuList::MenuList()
{
    setWantsKeyboardFocus (true);
    setInterceptsMouseClicks (true, false);
}

void MenuModal::MenuList::setItems (std::vector<Item> newItems)
{
    items = std::move (newItems);
    hoverRow = -1;
    rowTops.clear();
    totalHeight = 0;
    for (const auto& item : items)
    {
        // Item, separator, item gives tops 0, 30 and 39 and a total of 69.
        rowTops.push_back (totalHeight);
        totalHeight += item.separator ? separatorHeight : itemHeight;
    }
    setSize (getWidth(), totalHeight);
    // Asked for separately, since setSize does nothing when the new rows have the same total
    // height.
    repaint();
}

int MenuModal::MenuList::rowAt (int y) const
{
    for (size_t i = 0; i < items.size(); ++i)
    {
        const auto top = rowTops[i];
        if (y >= top && y < top + (items[i].separator ? separatorHeight : itemHeight))
            return (int) i;
    }
    return -1;
}

juce::Rectangle<int> MenuModal::MenuList::rowBounds (int row) const
{
    if (!juce::isPositiveAndBelow (row, (int) items.size()))
        return {};
    return { 0, rowTops[(size_t) row], getWidth(), items[(size_t) row].separator ? separatorHeight : itemHeight };
}

bool MenuModal::MenuList::isChoosable (int row) const
{
    return juce::isPositiveAndBelow (row, (int) items.size()) && items[(size_t) row].enabled &&
           !items[(size_t) row].separator;
}

void MenuModal::MenuList::setHoverRow (int row)
{
    if (row == hoverRow)
        return;
    hoverRow = row;
    repaint();
}

// Moves the view by the least that shows the row: in a view 300 high at 0, a row from 300 to 330
// moves it to 30, and a row already inside leaves it alone.
void MenuModal::MenuList::scrollToRow (int row)
{
    auto* viewport = findParentComponentOfClass<juce::Viewport>();
    const auto bounds = rowBounds (row);
    if (viewport == nullptr || bounds.isEmpty())
        return;
    const auto view = viewport->getViewArea();
    if (bounds.getY() < view.getY())
        viewport->setViewPosition (view.getX(), bounds.getY());
    else if (bounds.getBottom() > view.getBottom())
        viewport->setViewPosition (view.getX(), bounds.getBottom() - view.getHeight());
}

void MenuModal::MenuList::mouseMove (const juce::MouseEvent& e)
{
    setHoverRow (rowAt (e.getPosition().getY()));
}

void MenuModal::MenuList::mouseExit (const juce::MouseEvent&)
{
    setHoverRow (-1);
}

void MenuModal::MenuList::mouseDown (const juce::MouseEvent& e)
{
    const auto row = rowAt (e.getPosition().getY());
    if (!isChoosable (row))
        return;
    hoverRow = row;
    repaint();
    if (onChosen)
        onChosen (items[(size_t) row].id);
}

bool MenuModal::MenuList::keyPressed (const juce::KeyPress& key)
{
    const auto down = key == juce::KeyPress::downKey;
    if (down || key == juce::KeyPress::upKey)
    {
        // With no hover row, Up has nowhere to go, while Down starts at row 0.
        if (hoverRow < 0 && !down)
            return true;
        const auto step = down ? 1 : -1;
        // Stops at either end without wrapping, leaving the hover row as it was. Disabled items
        // are landed on, though isChoosable keeps Return from choosing them.
        for (auto row = hoverRow + step; juce::isPositiveAndBelow (row, (int) items.size()); row += step)
        {
            if (items[(size_t) row].separator)
                continue;
            setHoverRow (row);
            scrollToRow (row);
            break;
        }
        return true;
    }
    if (key == juce::KeyPress::returnKey || key == juce::KeyPress::spaceKey)
    {
        if (isChoosable (hoverRow) && onChosen)
            onChosen (items[(size_t) hoverRow].id);
        return true;
    }
    // Left to the parent: this is how Escape gets to MenuModal::keyPressed.
    return false;
}

void MenuModal::MenuList::paint (juce::Graphics& g)
{
    const auto font = rowFont();
    g.setFont (font);
    const auto w = getWidth();
    // Each width is capped by what is left, so a narrow list gives zeros, not negative widths. At
    // 300 wide: inner 276, m 18, textStart 30, f 258.
    const auto inner = juce::jmax (w - 2 * sidePadding, 0);
    const auto m = juce::jmin (inner, tickColumn);
    const auto textStart = sidePadding + m;
    const auto f = inner - m;

    for (size_t i = 0; i < items.size(); ++i)
    {
        const auto& item = items[i];
        const auto t = rowTops[i];
        if (item.separator)
        {
            g.setColour (Theme::textGhost());
            g.fillRect (sidePadding, t + 4, inner, 1);
            continue;
        }

        if ((int) i == hoverRow && item.enabled)
        {
            g.setColour (Theme::text().withAlpha (0.08f));
            g.fillRoundedRectangle (4.0f, (float) t + 1.0f, (float) juce::jmax (w - 8, 0), 28.0f, 5.0f);
        }

        if (item.ticked)
        {
            // At full column width the stroke runs from (16, t + 15) down to (20, t + 24) and up
            // to (26, t + 6).
            const auto gap = (float) (itemHeight - 8);
            const auto y0 = (float) t + 4.0f;
            const auto l = (float) juce::jmax (m - 8, 0);
            juce::Path tick;
            tick.startNewSubPath (16.0f, y0 + gap / 2.0f);
            tick.lineTo (16.0f + l / 2.0f - 1.0f, y0 + gap - 2.0f);
            tick.lineTo (16.0f + l, y0 + 2.0f);
            g.setColour (Theme::accent());
            g.strokePath (tick,
                          juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        auto nameWidth = f;
        if (item.keyText.isNotEmpty())
        {
            const auto k =
                juce::jmin (f, (int) std::ceil (juce::GlyphArrangement::getStringWidth (font, item.keyText)));
            g.setColour (item.enabled ? Theme::textMuted() : Theme::textFaint());
            g.drawText (item.keyText, textStart + f - k, t, k, itemHeight, juce::Justification::centredRight, true);
            // With f 258 and k 40 the name gets 210; with k 255 the 3 px left all go to the gap
            // and it gets 0.
            nameWidth = (f - k) - juce::jmin (f - k, keyGap);
        }

        g.setColour (item.enabled ? Theme::textStrong() : Theme::textFaint());
        g.drawText (item.name, textStart, t, nameWidth, itemHeight, juce::Justification::centredLeft, true);
    }
}
