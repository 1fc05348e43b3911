/*
 * Joins a strip of radio buttons to one scrolling list and keeps the items of all categories. The
 * list holds a copy of the current category's items, so a switch and new items for that category
 * both go through list.setItems. A click in the strip comes back as setCurrentCategory, while
 * choices and requests to close go out through the owner's callbacks. resized derives the box from
 * the content size and fits strip, viewport and list into it.
 */
#include "kit/MenuModal.h"

namespace
{
constexpr int boxMargin = 40;
constexpr int barWidth = 36;
constexpr int listLeft = 16;
constexpr int listRight = 8;
constexpr int listTop = 12;
constexpr int listBottom = 12;
constexpr int categoryGroup = 1;
} // namespace

// Setting the width can change the visible area and call this again; the comparison ends that
// loop. The height is kept, as it belongs to the rows.
void MenuModal::ListViewport::visibleAreaChanged (const juce::Rectangle<int>&)
{
    if (auto* content = getViewedComponent(); content != nullptr && content->getWidth() != getMaximumVisibleWidth())
        content->setSize (getMaximumVisibleWidth(), content->getHeight());
}

MenuModal::MenuModal()
{
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);

    categoryNotch = categoryBar.addNotch (0, 0, false);
    addAndMakeVisible (categoryBar);

    list.onChosen = [this] (int id) {
        if (onItemChosen)
            onItemChosen (id);
    };
    // The list is a member, so the viewport must not delete it.
    viewport.setViewedComponent (&list, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    Theme::addListener (this);
    setVisible (false);
}

MenuModal::~MenuModal()
{
    Theme::removeListener (this);
    viewport.setViewedComponent (nullptr, false);
}

int MenuModal::addCategory (const juce::String& name, LedToolButton::IconFactory icon)
{
    if (!icon)
        return -1;
    // Categories are only ever appended, so the index captured by the click handler stays right.
    const auto index = (int) categories.size();
    auto& button = categoryNotch->addButton (name);
    button.setIcon (std::move (icon));
    button.setClickingTogglesState (true);
    button.setRadioGroupId (categoryGroup);
    button.setTooltip (name);
    // JUCE also calls this for the button that the group turns off.
    button.onClick = [this, index, &button] {
        if (button.getToggleState())
            setCurrentCategory (index);
    };
    categories.push_back ({ name, &button, {} });
    if (currentCategory < 0)
        setCurrentCategory (index);
    resized();
    return index;
}

LedToolButton* MenuModal::addTrailingButton (const juce::String& name)
{
    auto* button = categoryBar.addButton (2, name);
    resized();
    return button;
}

const MenuModal::Category* MenuModal::getCategory (int index) const
{
    return juce::isPositiveAndBelow (index, (int) categories.size()) ? &categories[(size_t) index] : nullptr;
}

void MenuModal::setCategoryItems (int index, std::vector<Item> items)
{
    if (!juce::isPositiveAndBelow (index, (int) categories.size()))
        return;
    categories[(size_t) index].items = std::move (items);
    // Other categories keep their items until they are chosen. The scroll position is not reset
    // here, unlike on a switch.
    if (index == currentCategory)
        list.setItems (categories[(size_t) index].items);
}

void MenuModal::selectCategory (int index)
{
    setCurrentCategory (index);
}

void MenuModal::setCurrentCategory (int index)
{
    if (!juce::isPositiveAndBelow (index, (int) categories.size()))
        return;
    currentCategory = index;
    // Silent, because a notification would run the button's onClick and so call this method again.
    for (size_t i = 0; i < categories.size(); ++i)
        categories[i].button->setToggleState ((int) i == index, juce::dontSendNotification);
    list.setItems (categories[(size_t) index].items);
    // A position left over from a longer category would open this one partway down.
    viewport.setViewPosition (0, 0);
    repaint();
}

void MenuModal::setContentSize (int width, int height)
{
    width = width < 1 ? 0 : width;
    height = height < 1 ? 0 : height;
    if (width == contentWidth && height == contentHeight)
        return;
    contentWidth = width;
    contentHeight = height;
    resized();
}

void MenuModal::resized()
{
    // 600 px of width leaves 520 between the margins, so a content width of 560 gives a box of 520
    // at x 40. Below 80 px the box is 0 wide.
    const auto bw = juce::jmax (0, juce::jmin (getWidth() - 2 * boxMargin, contentWidth));
    const auto bh = juce::jmax (0, juce::jmin (getHeight() - 2 * boxMargin, contentHeight));
    boxBounds = { getWidth() / 2 - bw / 2, getHeight() / 2 - bh / 2, bw, bh };

    categoryBar.setOutlineCorners (Theme::cornerRadius(), 0);
    const auto tw = juce::jmin (bw, barWidth);
    categoryBar.setBounds (boxBounds.getX(), boxBounds.getY(), tw, bh);

    // Each part takes no more than the ones before it left. A box 520 wide leaves 484 beside the
    // strip and 460 for the viewport; one 40 wide leaves 4, all taken by the left margin.
    const auto r = bw - tw;
    const auto left = juce::jmin (r, listLeft);
    const auto width = r - left - juce::jmin (r - left, listRight);
    const auto top = juce::jmin (bh, listTop);
    const auto height = bh - top - juce::jmin (bh - top, listBottom);
    viewport.setBounds (boxBounds.getX() + tw + left, boxBounds.getY() + top, width, height);
    fitListWidth();

    // Last, so that the owner finds the new bounds when it places its own parts.
    if (onLayout)
        onLayout();
}

void MenuModal::fitListWidth()
{
    list.setSize (viewport.getMaximumVisibleWidth(), list.getTotalHeight());
}

void MenuModal::paint (juce::Graphics& g)
{
    g.fillAll (Theme::shade (4.0f));
    const auto box = boxBounds.toFloat();
    juce::Path shape;
    shape.addRoundedRectangle (box, Theme::cornerRadius());
    // Drawn before the fill, which then covers the shadow inside the box.
    juce::DropShadow (Theme::shade (2.5f), 24, { 0, 10 }).drawForPath (g, shape);
    g.setColour (Theme::panelFill (1.0f));
    g.fillPath (shape);
}

bool MenuModal::keyPressed (const juce::KeyPress& key)
{
    // By its code alone: a modifier the window still believes held must not keep the menu up.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && onClose)
        onClose();
    return true;
}

// Presses on the bare parts of the box arrive here too and do nothing.
void MenuModal::mouseDown (const juce::MouseEvent& e)
{
    if (!boxBounds.contains (e.getPosition()) && onClose)
        onClose();
}

void MenuModal::focusGained (FocusChangeType)
{
    // The keys that move through the rows are the list's; Escape still reaches the menu through it.
    if (list.isShowing())
        list.grabKeyboardFocus();
}

void MenuModal::themeChanged()
{
    repaint();
    list.repaint();
    if (onThemeChanged)
        onThemeChanged();
}
