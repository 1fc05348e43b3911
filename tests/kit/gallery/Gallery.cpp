/*
 * Builds the gallery window: a header with the appearance button above a tab for each entry of
 * galleryPages(). The constructor creates all pages at once and keeps ownership of them, while the
 * tabs receive plain pointers. A change of theme leads to a repaint, and paint() reads the colours
 * and mode from Theme each time, so no copy of them can go stale.
 */
#include "tests/kit/gallery/Gallery.h"

#include "kit/Icons.h"

namespace kestrovane::gallery
{
namespace
{
constexpr int headerHeight = 48;
} // namespace

Gallery::Gallery()
{
    setLookAndFeel (&style);
    for (const auto& page : galleryPages())
    {
        pages.push_back (page.create());
        tabs.addPage (page.name, pages.back().get());
    }
    addAndMakeVisible (tabs);

    appearance.setIcon (Icons::themeToggle);
    appearance.setTooltip ("Appearance");
    addAndMakeVisible (appearance);
    appearanceSelect.setIcon (Icons::cog);
    appearanceSelect.setCaptionPosition (0);
    appearanceSelect.attachPopup (this, 1);
    Theme::addListener (this);
    // Setting the size comes last because it triggers resized(), which places the children and
    // popup set up above.
    setSize (1200, 800);
}

Gallery::~Gallery()
{
    Theme::removeListener (this);
    // The style is a member and is destroyed after this body, so the component has to let go of it
    // first.
    setLookAndFeel (nullptr);
}

juce::String Gallery::getPageName (int index) const
{
    // A negative or too large index gives an empty name here and a null pointer from getPage().
    return juce::isPositiveAndBelow (index, (int) galleryPages().size()) ? galleryPages()[(size_t) index].name
                                                                         : juce::String();
}

void Gallery::showPage (int index)
{
    tabs.setCurrentPage (index);
    repaint();
}

SectionGrid* Gallery::getPage (int index) const
{
    return juce::isPositiveAndBelow (index, (int) pages.size()) ? pages[(size_t) index].get() : nullptr;
}

void Gallery::resized()
{
    auto area = getLocalBounds();
    auto header = area.removeFromTop (headerHeight);
    // The square cut from the right is 48 px wide, so the 24 px button keeps 12 px on each side.
    appearance.setBounds (header.removeFromRight (headerHeight).withSizeKeepingCentre (24, 24));
    tabs.setBounds (area.reduced (8, 0).withTrimmedBottom (8));
    // The popup is attached to this component rather than to the button, so it is placed again
    // once the button has its new bounds.
    appearanceSelect.positionPopup();
}

void Gallery::paint (juce::Graphics& g)
{
    ++paints;
    background.paint (g);
    g.setColour (Theme::textStrong());
    g.setFont (juce::FontOptions (16.0f, juce::Font::bold));
    g.drawText ("Kestrovane interface kit", 18, 0, 400, headerHeight, juce::Justification::centredLeft, false);
    g.setColour (Theme::textMuted());
    g.setFont (juce::FontOptions (12.0f));
    const auto mode = Theme::getMode();
    const auto modeText = mode == Theme::ThemeMode::system
                              ? juce::String ("System appearance, now ") + (Theme::isDark() ? "dark" : "light")
                              : juce::String (mode == Theme::ThemeMode::dark ? "Dark" : "Light") + " appearance";
    // The right edge stops 8 px short of the 48 px square that holds the appearance button.
    g.drawText (modeText, 0, 0, getWidth() - headerHeight - 8, headerHeight, juce::Justification::centredRight, false);
}

void Gallery::themeChanged()
{
    repaint();
}
} // namespace kestrovane::gallery
