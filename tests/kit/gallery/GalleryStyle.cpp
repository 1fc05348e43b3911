/*
 * Copies the current theme's colours into a JUCE look-and-feel at construction and again on each
 * theme change, and paints button backgrounds straight from the theme.
 */
#include "tests/kit/gallery/GalleryStyle.h"

namespace kestrovane::gallery
{
GalleryStyle::GalleryStyle()
{
    applyThemeColours();
    Theme::addListener (this);
}

GalleryStyle::~GalleryStyle()
{
    Theme::removeListener (this);
}

void GalleryStyle::applyThemeColours()
{
    // setColour stores a colour value, so a new theme reaches these ids only when this runs again.
    setColour (juce::TextButton::buttonColourId, Theme::panelFill (1.0f));
    setColour (juce::TextButton::textColourOffId, Theme::textStrong());
    setColour (juce::TextButton::textColourOnId, Theme::textStrong());
    setColour (juce::Label::textColourId, Theme::textStrong());
    setColour (juce::ScrollBar::thumbColourId, Theme::textFaint());
}

void GalleryStyle::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool over,
                                         bool down)
{
    const auto bounds = button.getLocalBounds().toFloat().reduced (0.5f);
    // Down wins over hover. The number is the alpha of the text colour laid over the panel fill,
    // so a button at rest shows the plain fill.
    const auto ink = down ? 0.11f : over ? 0.05f : 0.0f;
    g.setColour (Theme::panelFill (1.0f).overlaidWith (Theme::text().withAlpha (ink)));
    g.fillRoundedRectangle (bounds, 6.0f);
    g.setColour (Theme::textHover());
    g.drawRoundedRectangle (bounds, 6.0f, 1.0f);
}

void GalleryStyle::themeChanged()
{
    applyThemeColours();
}
} // namespace kestrovane::gallery
