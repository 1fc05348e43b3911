#pragma once

#include "kit/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrovane::gallery
{
// Stands in for the application's look-and-feel, which is not part of the kit: JUCE's text buttons and
// labels in the kit's colours, so that dialogs read as they will in the program.
class GalleryStyle : public juce::LookAndFeel_V4, private Theme::Listener
{
public:
    GalleryStyle();
    ~GalleryStyle() override;

    void applyThemeColours();
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background, bool over,
                               bool down) override;

private:
    void themeChanged() override;
};
} // namespace kestrovane::gallery
