/*
 * Checks each global focus change against the overlay's place in the component tree and, when
 * focus has landed elsewhere in its window, grabs it back on a later message.
 */
#include "kit/OverlayFocus.h"

OverlayFocus::OverlayFocus (juce::Component& overlayComponent)
    : overlay (overlayComponent)
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

OverlayFocus::~OverlayFocus()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    cancelPendingUpdate();
}

bool OverlayFocus::strayed (juce::Component* focused) const
{
    return overlay.isShowing() && focused != nullptr && focused != &overlay && !overlay.isParentOf (focused) &&
           focused->getTopLevelComponent() == overlay.getTopLevelComponent();
}

void OverlayFocus::globalFocusChanged (juce::Component* focused)
{
    if (strayed (focused))
        triggerAsyncUpdate();
}

void OverlayFocus::handleAsyncUpdate()
{
    // Asked again, since focus may have moved or the overlay been hidden since the update was
    // posted.
    if (strayed (juce::Component::getCurrentlyFocusedComponent()))
        overlay.grabKeyboardFocus();
}
