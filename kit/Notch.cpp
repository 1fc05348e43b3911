/*
 * Lines up its visible tool buttons along one edge and manages the pop-up that belongs to them.
 * setOrientation turns placement and direction into an edge number, from which contentBounds and
 * resized find the strip and the buttons' places. The pop-up is made on demand and closed in two
 * steps: hidden at once, destroyed later by the async update.
 */
#include "kit/Notch.h"

#include "kit/NotchDisclosure.h"
#include "kit/NotchToolbar.h"
#include "kit/Theme.h"
#include "kit/TouchInput.h"

#include <cmath>

Notch::Notch (int placementToUse, bool isSolid)
    : placement (placementToUse)
    , solid (isSolid)
{
    // Presses between the buttons go through to what lies behind.
    setInterceptsMouseClicks (false, true);
}

Notch::~Notch()
{
    cancelPendingUpdate();
    // The mirrors refer to the buttons, so the pop-ups go first.
    disclosure.reset();
    closing.clear();
}

LedToolButton& Notch::addButton (const juce::String& name)
{
    auto& button = *buttons.emplace_back (std::make_unique<LedToolButton> (name));
    button.mouseDownHook = [] (const juce::MouseEvent&) { return false; };
    addAndMakeVisible (button);
    resized();
    // The notch grew: its toolbar places its entries again.
    if (auto* toolbar = dynamic_cast<NotchToolbar*> (getParentComponent()))
    {
        // Called directly, as JUCE calls it by itself only when the toolbar's size changes.
        toolbar->resized();
        toolbar->repaint();
    }
    return button;
}

LedToolButton* Notch::getButton (int index) const
{
    return juce::isPositiveAndBelow (index, (int) buttons.size()) ? buttons[(size_t) index].get() : nullptr;
}

bool Notch::containsButton (const juce::Component* c) const
{
    for (const auto& b : buttons)
        if (b.get() == c)
            return true;
    return false;
}

// Even edges are vertical, with the content at the left (0) or right (2); odd ones are horizontal,
// at the top (1) or bottom (3). Placement 0, vertical and attached at the start gives 2; any other
// placement gives 0 there.
int Notch::edgeFor (int placementToUse, bool vertical, bool attachedAtStart)
{
    return 2 * (attachedAtStart == (placementToUse == 0) ? 1 : 0) + (vertical ? 0 : 1);
}

void Notch::setOrientation (bool vertical, bool attachedAtStart)
{
    edge = edgeFor (placement, vertical, attachedAtStart);
    resized();
}

int Notch::preferredLength() const
{
    int visible = 0;
    for (const auto& b : buttons)
        if (b->isVisible())
            ++visible;
    const auto padding = 2 * Theme::notchPadding();
    // Without this, no visible buttons would subtract a gap.
    if (visible == 0)
        return padding;
    return padding + visible * Theme::buttonSize() + (visible - 1) * Theme::buttonGap();
}

juce::Rectangle<float> Notch::contentBounds() const
{
    auto bounds = getLocalBounds().toFloat();
    const auto across = (edge == 0 || edge == 2) ? bounds.getWidth() : bounds.getHeight();
    const auto depth = juce::jmin (across, Theme::notchDepth());
    switch (edge)
    {
        case 0:
            return bounds.removeFromLeft (depth);
        case 1:
            return bounds.removeFromTop (depth);
        case 3:
            return bounds.removeFromBottom (depth);
        default:
            return bounds.removeFromRight (depth);
    }
}

int Notch::touchInset()
{
    return TouchInput::hasTouchSource() ? 24 : 0;
}

void Notch::resized()
{
    const auto size = Theme::buttonSize();
    const auto pitch = size + Theme::buttonGap();
    const auto box = contentBounds();
    const auto alongX = edge == 1 || edge == 3;
    const auto centre = alongX ? box.getCentreY() : box.getCentreX();
    // The offset moves the buttons towards the right or bottom on edges 2 and 3, and towards the
    // left or top on 0 and 1.
    const auto sign = (edge == 2 || edge == 3) ? 1.0f : -1.0f;
    const auto across = juce::roundToInt (centre + sign * Theme::notchOffset() - (float) size / 2.0f);

    int k = 0;
    for (const auto& b : buttons)
    {
        if (!b->isVisible())
            continue;
        // k counts visible buttons only, so a hidden one leaves no hole.
        const auto along = Theme::notchPadding() + pitch * k++;
        if (alongX)
            b->setBounds (along, across, size, size);
        else
            b->setBounds (across, along, size, size);
    }
}

void Notch::visibilityChanged()
{
    if (!isVisible())
        closeDisclosure();
}

void Notch::showDisclosure()
{
    if (disclosure == nullptr)
        disclosure = std::make_unique<NotchDisclosure> (*this);
    disclosure->show();
}

void Notch::closeDisclosure()
{
    if (disclosure == nullptr)
        return;
    disclosure->setVisible (false);
    // Kept alive until the message loop runs again, so that a call coming from the pop-up's own
    // code does not destroy it midway. The move leaves disclosure null, so the next showDisclosure
    // builds a new one.
    closing.push_back (std::move (disclosure));
    triggerAsyncUpdate();
}

void Notch::handleAsyncUpdate()
{
    closing.clear();
}
