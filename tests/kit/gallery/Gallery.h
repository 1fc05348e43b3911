#pragma once

#include "kit/ChromeBackground.h"
#include "kit/LedToolButton.h"
#include "kit/Tabs.h"
#include "kit/ThemeSelect.h"
#include "tests/kit/gallery/GalleryStyle.h"
#include "tests/kit/gallery/SectionGrid.h"

#include <functional>
#include <memory>
#include <vector>

namespace kestrovane::gallery
{
// A page of the gallery. To show a new control, add a section to a page in GalleryPages.cpp, or add a page
// there: a function building a SectionGrid and one line in galleryPages().
struct GalleryPage
{
    juce::String name;
    std::function<std::unique_ptr<SectionGrid>()> create;
};

const std::vector<GalleryPage>& galleryPages();
// Pages of the notched toolbars and of the in-window menu (GalleryToolbars.cpp).
std::unique_ptr<SectionGrid> toolbarsPage();
std::unique_ptr<SectionGrid> menuPage();

// Every control of the kit on its pages, under a header with the appearance selector.
class Gallery : public juce::Component, private Theme::Listener
{
public:
    Gallery();
    ~Gallery() override;

    int getNumPages() const noexcept { return (int) pages.size(); }
    juce::String getPageName (int index) const;
    void showPage (int index);
    SectionGrid* getPage (int index) const;
    int getPaintCount() const noexcept { return paints; }

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    void themeChanged() override;

    GalleryStyle style;
    ChromeBackground background { *this };
    std::vector<std::unique_ptr<SectionGrid>> pages;
    Tabs tabs;
    LedToolButton appearance { "Appearance" };
    ThemeSelect appearanceSelect { appearance };
    int paints = 0;
};
} // namespace kestrovane::gallery
