#pragma once

#include "kit/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Paints a window background with a soft procedural glow: a lobe hanging from the top edge and a flatter
// one rising from the bottom, dithered so that the faint gradient does not band. The owner calls paint()
// from its own paint and must outlive this object. The glow image is computed once per size and appearance;
// after the owner is resized the old image is drawn stretched until the theme changes.
class ChromeBackground : private Theme::Listener
{
public:
    explicit ChromeBackground (juce::Component& owner);
    ~ChromeBackground() override;

    void paint (juce::Graphics& g);
    // Rebuilds the cached image at the owner's size, unless it already has that size.
    void render();
    // Null until first painted, after a theme change, and while the owner has no area.
    const juce::Image& getImage() const noexcept { return image; }

private:
    void themeChanged() override;

    juce::Component& owner;
    juce::Image image;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChromeBackground)
};
