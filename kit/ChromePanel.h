#pragma once

#include "kit/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The themed panel that sidebars and annotation panels derive from: it fills its bounds in the palette's
// panel colour and lets the subclass paint its content on top.
class ChromePanel : public juce::Component, private Theme::Listener
{
public:
    // Style 0 paints no fill, 1 the panel fill, 2 the panel fill and then the surface tint.
    explicit ChromePanel (int style);
    ~ChromePanel() override;

    void setStyle (int newStyle);
    int getStyle() const noexcept { return style; }
    // Negative radii give square corners.
    void setCornerRadius (float radius);
    float getCornerRadius() const noexcept { return cornerRadius; }

    void paint (juce::Graphics& g) final;

protected:
    // Called at the end of every paint, over the fill.
    virtual void paintContent (juce::Graphics& g) = 0;

private:
    void themeChanged() override;

    int style;
    float cornerRadius = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChromePanel)
};
