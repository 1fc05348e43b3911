/*
 * Checks the geometry, page switching, page lifetime and painting of Tabs. Most tests add bare
 * components as pages, size the Tabs object directly and read back bounds, visibility and the
 * indices passed to onChange. The click test needs a real window and pointer, and the painting
 * test renders into an image and samples single pixels. Tabs gets raw page pointers while the
 * tests keep ownership, so the order in which pages and Tabs are destroyed matters.
 */
#include "kit/Tabs.h"
#include "tests/kit/Painting.h"
#include "tests/kit/Pointer.h"

#include <gtest/gtest.h>

namespace
{
using namespace kestrovane::testing;

// Owns the pages that Tabs only points to. Tests declare it before Tabs, so Tabs goes first, and
// each page has its own unique_ptr so that one can be deleted alone.
struct Pages
{
    explicit Pages (int count)
    {
        for (int i = 0; i < count; ++i)
            pages.push_back (std::make_unique<juce::Component>());
    }
    std::vector<std::unique_ptr<juce::Component>> pages;
};
} // namespace

TEST (Tabs, LaysOutTheStripTheTabsAndThePages)
{
    struct Case
    {
        int width, height;
        juce::StringArray names;
        float stripX, stripWidth;
        std::vector<int> tabX;
        juce::Rectangle<int> page;
    };
    // Two 72 px tabs, a 4 px gap and 2 px at each end make a strip of 152, centred at (400 - 152)
    // / 2 = 124. Three tabs would need 228, but a width of 150 leaves 130 after the margins. The
    // page starts at 46 and ends 10 above the bottom: 300 - 46 - 10 = 244. At a height of 30 there
    // is no room below the strip, so the page's top is held at 30 - 10 = 20 and its height is 0.
    const Case cases[] = {
        { 400, 300, { "Data", "Style" }, 124.0f, 152.0f, { 126, 202 }, { 10, 46, 380, 244 } },
        // Narrower than the tabs: the strip keeps 10 px from each side and the tabs run on past it.
        { 150, 100, { "A", "B", "C" }, 10.0f, 130.0f, { 12, 88, 164 }, { 10, 46, 130, 44 } },
        { 40, 30, { "A", "B" }, 10.0f, 20.0f, { 12, 88 }, { 10, 20, 20, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.names.joinIntoString (",") + " in " + juce::String (c.width));
        Pages pages (c.names.size());
        Tabs tabs;
        for (int i = 0; i < c.names.size(); ++i)
            tabs.addPage (c.names[i], pages.pages[(size_t) i].get());
        tabs.setSize (c.width, c.height);

        EXPECT_EQ (tabs.getStripBounds(), juce::Rectangle<float> (c.stripX, 8.0f, c.stripWidth, 28.0f));
        // Hidden pages must have the shared page bounds too, not just the current one.
        for (int i = 0; i < c.names.size(); ++i)
        {
            EXPECT_EQ (tabs.getTabButton (i)->getBounds(), juce::Rectangle<int> (c.tabX[(size_t) i], 10, 72, 24));
            EXPECT_TRUE (tabs.getTabButton (i)->isVisible());
            EXPECT_EQ (pages.pages[(size_t) i]->getBounds(), c.page);
        }
    }
}

TEST (Tabs, ATabIsAtLeast72WideAndKeeps14PixelsEachSideOfItsText)
{
    // The minimum stops applying once the text is wider than 44 px, since 44 + 28 = 72.
    const auto font = Tabs::buttonFont();
    for (const auto* name : { "", "A", "Data", "Workspace controls", "A much longer tab name than most" })
    {
        SCOPED_TRACE (name);
        const auto textWidth = juce::GlyphArrangement::getStringWidthInt (font, name);
        EXPECT_EQ (Tabs::textButtonWidth (name), juce::jmax (72, textWidth + 28));
    }
    // Makes sure that at least one name passes the minimum; otherwise the loop could pass by
    // comparing 72 with 72 throughout.
    EXPECT_GT (Tabs::textButtonWidth ("A much longer tab name than most"), 72);
}

TEST (Tabs, OnePageFillsTheComponentAndASecondBringsTheStrip)
{
    Pages pages (2);
    Tabs tabs;
    // Sized before any page is added, so the bounds below come from addPage laying out again, not
    // from a resize.
    tabs.setSize (300, 200);
    // A null page is refused with -1 and leaves no button behind.
    EXPECT_EQ (tabs.addPage ("Only", nullptr), -1);
    EXPECT_EQ (tabs.getNumPages(), 0);
    EXPECT_EQ (tabs.getNumChildComponents(), 0);

    EXPECT_EQ (tabs.addPage ("Data", pages.pages[0].get()), 0);
    EXPECT_FALSE (tabs.getTabButton (0)->isVisible());
    EXPECT_TRUE (tabs.getStripBounds().isEmpty());
    EXPECT_EQ (pages.pages[0]->getBounds(), tabs.getLocalBounds());
    EXPECT_TRUE (pages.pages[0]->isVisible());

    EXPECT_EQ (tabs.addPage ("Style", pages.pages[1].get()), 1);
    EXPECT_TRUE (tabs.getTabButton (0)->isVisible());
    EXPECT_TRUE (tabs.getTabButton (1)->isVisible());
    // Adding a page doesn't select it; the first one stays current.
    EXPECT_FALSE (pages.pages[1]->isVisible());
    EXPECT_EQ (pages.pages[0]->getBounds(), juce::Rectangle<int> (10, 46, 280, 144));
}

TEST (Tabs, SetCurrentPageIgnoresOutOfRangeAndRepeatsTheCurrentOne)
{
    Pages pages (2);
    Tabs tabs;
    tabs.addPage ("Data", pages.pages[0].get());
    tabs.addPage ("Style", pages.pages[1].get());
    std::vector<int> changes;
    // Set after the pages are added, so the list holds just what the calls below report.
    tabs.onChange = [&] (int index) { changes.push_back (index); };

    tabs.setCurrentPage (-1);
    tabs.setCurrentPage (2);
    EXPECT_TRUE (changes.empty());
    // Selecting the current page again still reports it, hence two entries of 1.
    tabs.setCurrentPage (1);
    tabs.setCurrentPage (1);
    EXPECT_EQ (changes, (std::vector<int> { 1, 1 }));
    EXPECT_FALSE (pages.pages[0]->isVisible());
    EXPECT_TRUE (pages.pages[1]->isVisible());
    EXPECT_FALSE (tabs.getTabButton (0)->getToggleState());
    EXPECT_TRUE (tabs.getTabButton (1)->getToggleState());
}

TEST (Tabs, OneClickOnATabIsOneChangeOfPage)
{
    Pages pages (3);
    Tabs tabs;
    for (int i = 0; i < 3; ++i)
        tabs.addPage ("Page " + juce::String (i + 1), pages.pages[(size_t) i].get());
    // Gives the tabs their size and puts them on the desktop. Declared after them, it is destroyed
    // while they still exist.
    TestWindow window (tabs, 400, 300);
    Pointer pointer (window);
    std::vector<int> changes;
    tabs.onChange = [&] (int index) { changes.push_back (index); };

    const auto clickTab = [&] (int i) {
        auto& b = *tabs.getTabButton (i);
        pointer.click (b, b.getLocalBounds().getCentre().toFloat());
    };
    clickTab (1);
    EXPECT_EQ (changes, (std::vector<int> { 1 })) << "the tab turned off must not select its page";
    clickTab (2);
    // A second click on the current tab counts as a change again, as a repeated setCurrentPage
    // does.
    clickTab (2);
    clickTab (0);
    EXPECT_EQ (changes, (std::vector<int> { 1, 2, 2, 0 }));
    EXPECT_EQ (tabs.getCurrentPage(), 0);
    EXPECT_TRUE (pages.pages[0]->isVisible());
    EXPECT_FALSE (pages.pages[2]->isVisible());
}

TEST (Tabs, APageDeletedFirstIsLeftAlone)
{
    Pages pages (3);
    auto tabs = std::make_unique<Tabs>();
    for (int i = 0; i < 3; ++i)
        tabs->addPage ("Page", pages.pages[(size_t) i].get());
    tabs->setSize (300, 200);
    // Deletes a page that Tabs still lists. Selecting it and resizing must both cope with the gap,
    // and the index stays taken, so page 2 is still reached as 2.
    pages.pages[1].reset();

    tabs->setCurrentPage (1);
    tabs->setSize (320, 240);
    tabs->setCurrentPage (2);
    EXPECT_EQ (tabs->getPage (1), nullptr);
    EXPECT_TRUE (pages.pages[2]->isVisible());
    EXPECT_FALSE (pages.pages[0]->isVisible());
    EXPECT_EQ (pages.pages[2]->getBounds(), juce::Rectangle<int> (10, 46, 300, 184));
    // Destroys Tabs while pages 0 and 2 are alive; a surviving page must end up without a parent.
    tabs.reset();
    EXPECT_EQ (pages.pages[0]->getParentComponent(), nullptr);
}

TEST (Tabs, PaintsTheFrameTheStripAndTheCurrentPillInBothAppearances)
{
    Pages pages (2);
    Tabs tabs;
    tabs.addPage ("Data", pages.pages[0].get());
    tabs.addPage ("Style", pages.pages[1].get());
    tabs.setSize (400, 300);
    for (const auto mode : bothAppearances())
    {
        ScopedThemeMode theme (mode);
        SCOPED_TRACE (Theme::modeToString (mode));
        // The tabs were built before the mode was set, so these colours match only if the buttons
        // follow the change.
        EXPECT_EQ (tabs.getTabButton (0)->findColour (juce::TextButton::textColourOffId), Theme::textMuted());
        EXPECT_EQ (tabs.getTabButton (0)->findColour (juce::TextButton::textColourOnId), Theme::tabActiveText());

        const auto image = paintToImage (tabs);
        // Inside the pills, clear of the centred text: tab 0 is current, tab 1 sits on the strip's fill.
        EXPECT_TRUE (coloursNear (image.getPixelAt (126 + 8, 22), Theme::accent()));
        EXPECT_TRUE (coloursNear (image.getPixelAt (202 + 64, 22), Theme::panelFill (2.0f)));
        // The top edge lies outside the strip, so this pixel shows the frame alone; the next one,
        // in the middle of the page area, must stay transparent.
        EXPECT_NEAR (image.getPixelAt (200, 0).getAlpha(), Theme::textHover().getAlpha(), 2);
        EXPECT_EQ (image.getPixelAt (200, 150).getAlpha(), 0);
    }
}
