#pragma once

#include "kit/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

// The kit's square tool button. It shows an icon, built by its factory in the colour of the current state,
// or a short bold text label, and glows softly while lit: toggled on, pressed, or switched on by its owner
// (ledOn). An optional fixed LED colour replaces the theme's button colours. Its tooltip is the ordinary
// juce::Button one (setTooltip). The badge text is stored here and drawn by the owning toolbar.
//
// A child's painting is clipped to its bounds, yet the glow reaches past them; so the button keeps a
// companion component, which paints only the glow, just behind itself in its parent. Owners that walk
// their children see it as a plain juce::Component that takes no mouse clicks.
class LedToolButton : public juce::Button, private Theme::Listener, private juce::ComponentListener
{
public:
    using IconFactory = std::function<std::unique_ptr<juce::Drawable> (juce::Colour)>;

    // When set and returning true, the press is consumed and the button does not react to it.
    std::function<bool (const juce::MouseEvent&)> mouseDownHook;

    explicit LedToolButton (const juce::String& name, std::optional<juce::Colour> ledColour = std::nullopt);
    ~LedToolButton() override;

    // Shows the factory's icon (leaving label mode).
    void setIcon (IconFactory factory);
    const IconFactory& getIconFactory() const noexcept { return iconFactory; }
    // Shows the text in place of an icon.
    void setLabelText (const juce::String& text);
    // Leaves label mode; the icon, if any, shows again.
    void clearLabel();
    bool showsLabel() const noexcept { return labelMode; }
    const juce::String& getLabelText() const noexcept { return labelText; }

    void setLedOn (bool shouldBeOn);
    bool isLedOn() const noexcept { return ledOn; }
    void setLedColour (std::optional<juce::Colour> colour);
    std::optional<juce::Colour> getLedColour() const noexcept { return ledColour; }
    void setBadge (const juce::String& text);
    const juce::String& getBadge() const noexcept { return badge; }

    // The click that ends the current press is dropped (a cog drag started from the button uses this).
    void swallowNextClick();

    // Enabled, and toggled on, pressed or ledOn.
    bool isLit (bool pressed) const;
    // Ink of the icon or label for the standard paint flags.
    juce::Colour iconColour (bool highlighted, bool down) const;
    // The local bounds scaled about their centre: by labelScale in label mode, else by iconScale.
    juce::Rectangle<float> getIconBounds() const;
    // Bold, 13 px, shrunk in half-pixel steps (not below 6) until the label fits the box's width.
    juce::Font fittedFont (juce::Rectangle<float> box) const;

    // The blurred silhouette drawn behind a lit button, glowMargin larger than the button on each side.
    const juce::Image& getGlowImage() const noexcept { return glowImage; }
    int getGlowMargin() const noexcept { return glowMargin; }
    // The glow's own component, null while the button has no parent.
    juce::Component* getGlowComponent() const;

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void internalClickCallback (const juce::ModifierKeys& modifiers) override;
    void buttonStateChanged() override;
    void enablementChanged() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void moved() override;
    void resized() override;

private:
    class Halo;

    void themeChanged() override;
    // Keeps the glow directly behind the button whenever the parent reorders its children.
    void componentChildrenChanged (juce::Component& parent) override;
    void resetIcon();
    void dropGlow();
    void updateGlowImage();
    void renderGlow (int w, int h);
    juce::Colour glowColourNow() const;
    void drawSilhouette (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour) const;
    void placeHalo();
    void refreshHalo();

    IconFactory iconFactory;
    juce::String labelText;
    bool labelMode = false;
    std::unique_ptr<juce::Drawable> cachedIcon;
    juce::Colour cachedIconColour { 0x00000000 };
    int cachedWidth = -1;
    int cachedHeight = -1;
    juce::Image glowImage;
    int glowMargin = 0;
    juce::Colour glowColour;
    float glowRadius = -1.0f;
    bool clickSwallowPending = false;
    bool pressConsumed = false;
    bool ledOn = false;
    std::optional<juce::Colour> ledColour;
    juce::String badge;
    std::unique_ptr<Halo> halo;
    juce::Component::SafePointer<juce::Component> watchedParent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LedToolButton)
};
