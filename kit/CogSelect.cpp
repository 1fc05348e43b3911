/*
 * Links a button's mouse events to a pop-up wheel and keeps the selected item and the caption in
 * step. A click toggle, a press, a running idle timer or a drag of the wheel each hold it open;
 * the handlers change one of these and call updateActivity, which sets both the LED and the
 * wheel's visibility from isActive. Selections made on the wheel or through the setters meet in
 * setSelectedIndex, while setItems carries the selection over to a new list itself.
 */
#include "kit/CogSelect.h"

namespace
{
// Degrees the wheel turns per pixel the pointer travels from the press.
constexpr float degreesPerPixel = 3.0f;
} // namespace

CogSelect::ShowingWatcher::ShowingWatcher (juce::Component& watched, CogSelect& owner)
    : juce::ComponentMovementWatcher (&watched)
    , select (owner)
{}

void CogSelect::ShowingWatcher::componentVisibilityChanged()
{
    if (auto* watched = getComponent(); watched != nullptr && !watched->isShowing())
        select.close();
}

CogSelect::CogSelect (LedToolButton& selectButton, int count)
    : button (&selectButton)
    , showingWatcher (selectButton, *this)
{
    // There is at least one item from here on, which gives the index clamps a valid range.
    for (int i = 0; i < juce::jmax (1, count); ++i)
        items.push_back ({ i, {} });
    wheel.setNumPositions ((int) items.size());
    wheel.onChange = [this] (int index) { setSelectedIndex (index); };
    wheel.onInteraction = [this] {
        if (wheel.isDragging() && onActivity)
            onActivity();
        updateActivity();
    };
    selectButton.onClick = [this] {
        // A press alone shows the wheel only until release; this flag keeps it open afterwards,
        // and the next click clears it.
        openByClick = !openByClick;
        updateActivity();
    };
    selectButton.addMouseListener (this, false);
}

CogSelect::~CogSelect()
{
    stopTimer();
    if (auto* b = button.getComponent())
    {
        b->removeMouseListener (this);
        b->onClick = nullptr;
        b->setLedOn (false);
    }
}

void CogSelect::attachPopup (juce::Component* parent, int order)
{
    popupParent = parent;
    if (parent == nullptr)
    {
        if (auto* old = wheel.getParentComponent())
            old->removeChildComponent (&wheel);
        return;
    }
    parent->addChildComponent (wheel);
    if (order == 1)
        wheel.toFront (false);
    else
        wheel.toBack();
    positionPopup();
}

void CogSelect::positionPopup()
{
    auto* b = button.getComponent();
    auto* parent = popupParent.getComponent();
    if (b == nullptr || parent == nullptr)
        return;
    // A button without an area has no useful centre yet, so the wheel stays where it was.
    if (!b->getLocalBounds().isEmpty())
        wheel.setCentre (parent->getLocalPoint (b, b->getLocalBounds().getCentre()));
    if (!b->isShowing())
        close();
}

void CogSelect::setIcon (CogWheel::IconFactory factory)
{
    wheel.setIcon (std::move (factory));
}

void CogSelect::setPlaceholder (const juce::String& text)
{
    placeholder = text;
    updateCaption();
}

void CogSelect::setItemTexts (const juce::StringArray& texts)
{
    std::vector<Item> newItems;
    for (int i = 0; i < texts.size(); ++i)
        newItems.push_back ({ i, texts[i] });
    setItems (std::move (newItems));
}

void CogSelect::setItems (std::vector<Item> newItems)
{
    // Read before the items are replaced, because getSelectedId looks the id up in them.
    const auto oldId = getSelectedId();
    const auto oldIndex = selectedIndex;
    items = std::move (newItems);
    if (items.empty())
        items.push_back ({ 0, {} });
    wheel.setNumPositions ((int) items.size());

    // The fallback when the old id is gone is the old index, clamped: index 4 with three new items
    // becomes 2. Among duplicate ids the last one is taken.
    auto index = juce::jlimit (0, (int) items.size() - 1, oldIndex);
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].id == oldId)
            index = (int) i;
    selectedIndex = index;
    wheel.setSelectedIndex (index, false);
    updateCaption();
    // The same item at another index is no change of selection.
    if (getSelectedId() != oldId && onChange)
        onChange (getSelectedId());
}

void CogSelect::setSide (int side)
{
    wheel.setSide (side);
}

void CogSelect::setCaptionPosition (int position)
{
    wheel.setCaptionPosition (position);
}

void CogSelect::setWrapMode (int mode)
{
    wheel.setWrapMode (mode);
}

void CogSelect::setSelectedIndex (int index)
{
    index = juce::jlimit (0, (int) items.size() - 1, index);
    // Stopping here keeps onChange to real changes of the index.
    if (index == selectedIndex)
        return;
    selectedIndex = index;
    wheel.setSelectedIndex (index, false);
    updateCaption();
    if (onChange)
        onChange (getSelectedId());
}

void CogSelect::setSelectedId (int id)
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].id == id)
        {
            setSelectedIndex ((int) i);
            return;
        }
}

int CogSelect::getSelectedId() const
{
    if (items.empty())
        return -1;
    return items[(size_t) juce::jlimit (0, (int) items.size() - 1, selectedIndex)].id;
}

void CogSelect::close()
{
    // All the states are cleared before updateActivity, which would otherwise find the select
    // still active.
    openByClick = false;
    pressed = false;
    wheel.endDrag();
    stopTimer();
    updateActivity();
}

bool CogSelect::isActive() const
{
    return openByClick || pressed || isTimerRunning() || wheel.isDragging();
}

void CogSelect::updateActivity()
{
    const auto active = isActive();
    if (auto* b = button.getComponent())
        b->setLedOn (active);
    wheel.setShown (active);
}

void CogSelect::updateCaption()
{
    // One item with a text is enough to retire the placeholder; a selected item without one then
    // shows an empty caption.
    const auto anyText = std::any_of (items.begin(), items.end(), [] (const Item& i) { return i.text.isNotEmpty(); });
    juce::String text = placeholder;
    if (anyText)
        text = juce::isPositiveAndBelow (selectedIndex, (int) items.size()) ? items[(size_t) selectedIndex].text
                                                                            : juce::String();
    wheel.setCaption (text);
}

void CogSelect::mouseDown (const juce::MouseEvent& e)
{
    pressed = true;
    dragStarted = false;
    startY = e.position.y;
    startRotation = wheel.getRotation();
    wheel.stopTurn();
    wheel.beginDrag();
    updateActivity();
}

void CogSelect::mouseDrag (const juce::MouseEvent& e)
{
    // `pressed` is already false if close ran during the press; the rest of that gesture is then
    // ignored.
    if (!pressed || items.size() < 2)
        return;
    const auto d = e.position.y - startY;
    if (!dragStarted)
    {
        if (std::abs (d) < (float) Theme::cogDragThreshold())
            return;
        dragStarted = true;
        // The release that ends a drag should not count as a click and toggle openByClick.
        if (auto* b = button.getComponent())
            b->swallowNextClick();
    }
    // Measured from the press and not from the previous event, so errors do not add up: 20 pixels
    // down is 60 degrees past the starting rotation.
    wheel.setRotation (startRotation + degreesPerPixel * d);
}

void CogSelect::mouseUp (const juce::MouseEvent&)
{
    if (!pressed)
        return;
    pressed = false;
    wheel.endDrag();
    updateActivity();
}

void CogSelect::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& details)
{
    if (items.size() < 2)
        return;
    if (onActivity)
        onActivity();
    wheel.scrollBy (details.deltaY);
    // Each step restarts the countdown. It has to be running before updateActivity, since isActive
    // counts a running timer.
    startTimer (Theme::cogIdleMs());
    updateActivity();
}

void CogSelect::timerCallback()
{
    // JUCE timers repeat until stopped, and isActive would still report true if this came after
    // updateActivity.
    stopTimer();
    updateActivity();
}
