/*
 * Draws a square button whose icon or label takes its colour from the current state, and keeps a
 * blurred copy of that shape as a glow image. The glow is painted by a sibling component placed
 * just behind the button, so it has to be moved, shown, hidden and restacked whenever the button
 * is. State, theme, size and parent changes meet in refreshHalo, which renders the image before
 * the sibling shows it. Painting goes through the same cached image, which is rendered again once
 * size, glow colour or radius differ from the last rendering. Mouse handling can withhold a whole
 * press from juce::Button or drop just its click.
 */
#include "kit/LedToolButton.h"

#include <cmath>
#include <utility>

namespace
{
int marginFor (float radius)
{
    const auto m = (int) std::ceil (2.0f * radius);
    return m >= 3 ? m : 2;
}
} // namespace

// Paints the owner's glow image; sits just behind the owner in the owner's parent.
class LedToolButton::Halo final : public juce::Component
{
public:
    explicit Halo (LedToolButton& ownerButton)
        : owner (ownerButton)
    {
        setInterceptsMouseClicks (false, false);
        setWantsKeyboardFocus (false);
        setAccessible (false);
    }

    void paint (juce::Graphics& g) override
    {
        // Drawn at the origin without scaling, because placeHalo makes this component larger than
        // the button by the same margin the image has.
        const auto& image = owner.getGlowImage();
        if (image.isValid())
            g.drawImageAt (image, 0, 0);
    }

private:
    LedToolButton& owner;
};

LedToolButton::LedToolButton (const juce::String& name, std::optional<juce::Colour> colour)
    : juce::Button (name)
    , ledColour (colour)
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    Theme::addListener (this);
}

LedToolButton::~LedToolButton()
{
    Theme::removeListener (this);
    if (auto* parent = watchedParent.getComponent())
        parent->removeComponentListener (this);
    // The halo goes last, after the parent has stopped reporting to this button, so that its
    // removal from the parent does not call back into componentChildrenChanged. It also holds a
    // reference to this button and must not outlive it.
    halo.reset();
}

void LedToolButton::setIcon (IconFactory factory)
{
    iconFactory = std::move (factory);
    labelMode = false;
    labelText.clear();
    resetIcon();
}

// The icon factory is kept, which is what lets clearLabel bring the icon back.
void LedToolButton::setLabelText (const juce::String& text)
{
    if (labelMode && labelText == text)
        return;
    labelText = text;
    labelMode = true;
    resetIcon();
}

void LedToolButton::clearLabel()
{
    if (!labelMode && labelText.isEmpty())
        return;
    labelText.clear();
    labelMode = false;
    resetIcon();
}

void LedToolButton::resetIcon()
{
    cachedIcon.reset();
    // Transparent black marks that no icon is cached, so the next paint in another colour calls
    // the factory.
    cachedIconColour = juce::Colour (0x00000000);
    dropGlow();
    repaint();
    refreshHalo();
}

// Neither the label text nor the factory is among the values updateGlowImage compares, so a change
// of either has to invalidate the image itself.
void LedToolButton::dropGlow()
{
    glowImage = {};
}

void LedToolButton::setLedOn (bool shouldBeOn)
{
    if (ledOn == shouldBeOn)
        return;
    ledOn = shouldBeOn;
    repaint();
    refreshHalo();
}

void LedToolButton::setLedColour (std::optional<juce::Colour> colour)
{
    if (ledColour == colour)
        return;
    ledColour = colour;
    repaint();
    refreshHalo();
}

void LedToolButton::setBadge (const juce::String& text)
{
    if (badge == text)
        return;
    badge = text;
    repaint();
}

void LedToolButton::swallowNextClick()
{
    clickSwallowPending = true;
}

bool LedToolButton::isLit (bool pressed) const
{
    return isEnabled() && (getToggleState() || pressed || ledOn);
}

juce::Colour LedToolButton::iconColour (bool highlighted, bool down) const
{
    if (ledColour.has_value())
    {
        const auto c = *ledColour;
        if (!isEnabled())
            return Theme::ledDisabled (c);
        // Lit is tested before hover, so a lit button does not change colour under the pointer.
        if (isLit (down))
            return Theme::ledActive (c);
        return highlighted ? Theme::ledHighlighted (c) : Theme::ledNormal (c);
    }
    if (!isEnabled())
        return Theme::buttonDisabled();
    if (isLit (down))
        return Theme::buttonActive();
    return highlighted ? Theme::buttonHighlighted() : Theme::buttonNormal();
}

juce::Rectangle<float> LedToolButton::getIconBounds() const
{
    const auto bounds = getLocalBounds().toFloat();
    const auto scale = labelMode ? Theme::labelScale() : Theme::iconScale();
    return bounds.withSizeKeepingCentre (bounds.getWidth() * scale, bounds.getHeight() * scale);
}

juce::Font LedToolButton::fittedFont (juce::Rectangle<float> box) const
{
    auto height = 13.0f;
    auto font = juce::Font (juce::FontOptions (height, juce::Font::bold));
    // Stops at 6 even if the text is still too wide; from 13 that is at most 14 steps.
    while (juce::GlyphArrangement::getStringWidth (font, labelText) > box.getWidth() && height > 6.0f)
    {
        height -= 0.5f;
        font = juce::Font (juce::FontOptions (height, juce::Font::bold));
    }
    return font;
}

juce::Component* LedToolButton::getGlowComponent() const
{
    return halo != nullptr && halo->getParentComponent() != nullptr ? halo.get() : nullptr;
}

juce::Colour LedToolButton::glowColourNow() const
{
    return Theme::ledGlow (ledColour.value_or (Theme::palette().buttonRoles.accent));
}

void LedToolButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto colour = iconColour (highlighted, down);
    if (colour != cachedIconColour)
    {
        cachedIconColour = colour;
        cachedIcon = !labelMode && iconFactory ? iconFactory (colour) : nullptr;
    }

    // Copying a juce::Image shares its pixels, and comparing two tests whether they share them.
    // The halo is therefore repainted only when a new image was rendered, not on every paint of
    // the button.
    const auto hadGlow = glowImage;
    updateGlowImage();
    if (halo != nullptr && halo->isVisible() && glowImage != hadGlow)
        halo->repaint();

    const auto box = getIconBounds();
    if (labelMode)
    {
        g.setFont (fittedFont (box));
        g.setColour (colour);
        g.drawText (labelText, box, juce::Justification::centred, false);
    }
    else if (cachedIcon != nullptr)
    {
        cachedIcon->drawWithin (g, box, juce::RectanglePlacement::centred, 1.0f);
    }
}

void LedToolButton::updateGlowImage()
{
    const auto colour = glowColourNow();
    const auto radius = Theme::ledGlowRadius();
    if (glowImage.isValid() && getWidth() == cachedWidth && getHeight() == cachedHeight && colour == glowColour &&
        juce::exactlyEqual (radius, glowRadius))
        return;
    cachedWidth = getWidth();
    cachedHeight = getHeight();
    glowColour = colour;
    glowRadius = radius;
    renderGlow (cachedWidth, cachedHeight);
}

void LedToolButton::renderGlow (int w, int h)
{
    // An image cannot have an empty side. The invalid glow left here makes refreshHalo hide the
    // halo.
    if (w <= 0 || h <= 0)
    {
        glowImage = {};
        glowMargin = 0;
        return;
    }

    const auto m = marginFor (glowRadius);
    // With a radius of 2.5 a button of 24 by 24 has a margin of 5 and an image of 34 by 34.
    juce::Image silhouette (juce::Image::ARGB, w + 2 * m, h + 2 * m, true);
    {
        // The inner scope ends the Graphics object, and with it the drawing, before the blur reads
        // the pixels.
        juce::Graphics g (silhouette);
        drawSilhouette (g, getIconBounds().translated ((float) m, (float) m), glowColour);
    }

    // Setting the lowest bit makes the kernel size odd, so that it has a centre pixel: a radius of
    // 2.5 gives 8, then 9. Such a kernel reaches 4 pixels to each side, within the margin of 5.
    juce::ImageConvolutionKernel kernel (juce::jmax (3, (int) std::ceil (3.0f * glowRadius) | 1));
    kernel.createGaussianBlur (glowRadius);
    juce::Image blurred (juce::Image::ARGB, silhouette.getWidth(), silhouette.getHeight(), true);
    kernel.applyToImage (blurred, silhouette, blurred.getBounds());
    glowImage = blurred;
    glowMargin = m;
}

void LedToolButton::drawSilhouette (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour) const
{
    if (labelMode)
    {
        g.setFont (fittedFont (box));
        g.setColour (colour);
        g.drawText (labelText, box, juce::Justification::centred, false);
    }
    else if (iconFactory)
    {
        // Builds a separate drawable in the glow colour, leaving the cached icon in its state
        // colour.
        if (auto drawable = iconFactory (colour))
            drawable->drawWithin (g, box, juce::RectanglePlacement::centred, 1.0f);
    }
}

void LedToolButton::mouseDown (const juce::MouseEvent& e)
{
    // A swallow requested before this press does not apply to it; the hook or later code must ask
    // again.
    clickSwallowPending = false;
    pressConsumed = mouseDownHook != nullptr && mouseDownHook (e);
    if (!pressConsumed)
        juce::Button::mouseDown (e);
}

void LedToolButton::mouseDrag (const juce::MouseEvent& e)
{
    // A consumed press must not turn into a click by way of a drag back over the button.
    if (!pressConsumed)
        juce::Button::mouseDrag (e);
}

void LedToolButton::mouseUp (const juce::MouseEvent& e)
{
    if (std::exchange (pressConsumed, false))
        return;
    juce::Button::mouseUp (e);
    // A swallow that the release did not use (the pointer left the button) must not eat a later click.
    clickSwallowPending = false;
}

// juce::Button comes here for a click before it flips the toggle state or tells its listeners, so
// returning early drops both.
void LedToolButton::internalClickCallback (const juce::ModifierKeys& modifiers)
{
    if (std::exchange (clickSwallowPending, false))
        return;
    juce::Button::internalClickCallback (modifiers);
}

void LedToolButton::buttonStateChanged()
{
    juce::Button::buttonStateChanged();
    refreshHalo();
}

void LedToolButton::enablementChanged()
{
    juce::Button::enablementChanged();
    refreshHalo();
}

void LedToolButton::visibilityChanged()
{
    juce::Button::visibilityChanged();
    refreshHalo();
}

void LedToolButton::parentHierarchyChanged()
{
    juce::Button::parentHierarchyChanged();
    auto* parent = getParentComponent();
    // This callback also comes when a more distant ancestor changes; the listener moves only if
    // the direct parent is a different one.
    if (watchedParent.getComponent() != parent)
    {
        if (auto* old = watchedParent.getComponent())
            old->removeComponentListener (this);
        watchedParent = parent;
        if (parent != nullptr)
            parent->addComponentListener (this);
    }
    if (parent == nullptr)
    {
        if (halo != nullptr)
            if (auto* oldParent = halo->getParentComponent())
                oldParent->removeChildComponent (halo.get());
        return;
    }
    if (halo == nullptr)
        halo = std::make_unique<Halo> (*this);
    // Inserting at the button's own index pushes the button up by one: from 2, the halo takes 2
    // and the button 3.
    if (halo->getParentComponent() != parent)
        parent->addChildComponent (*halo, parent->getIndexOfChildComponent (this));
    componentChildrenChanged (*parent);
    refreshHalo();
}

void LedToolButton::componentChildrenChanged (juce::Component& parent)
{
    if (halo == nullptr || halo->getParentComponent() != &parent)
        return;
    // toBehind reorders the children and so leads back here; the index test ends that, since the
    // halo is then directly below the button.
    if (parent.getIndexOfChildComponent (halo.get()) + 1 != parent.getIndexOfChildComponent (this))
        halo->toBehind (this);
}

// The glow image depends on size and not on position, so a move only has to shift the halo.
void LedToolButton::moved()
{
    juce::Button::moved();
    placeHalo();
}

void LedToolButton::resized()
{
    juce::Button::resized();
    refreshHalo();
}

void LedToolButton::placeHalo()
{
    if (getGlowComponent() != nullptr)
        halo->setBounds (getBounds().expanded (marginFor (Theme::ledGlowRadius())));
}

void LedToolButton::refreshHalo()
{
    if (getGlowComponent() == nullptr)
        return;
    // The halo is a sibling, not a child, so it does not vanish with a hidden button and
    // visibility must be checked here.
    const auto lit = isVisible() && isLit (isDown());
    if (lit)
        updateGlowImage();
    const auto show = lit && glowImage.isValid();
    placeHalo();
    if (halo->isVisible() != show)
        halo->setVisible (show);
    else if (show)
        halo->repaint();
}

void LedToolButton::themeChanged()
{
    repaint();
    refreshHalo();
}
