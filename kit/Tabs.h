#pragma once

#include "kit/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// A page switcher: a pill-shaped strip of tab buttons over a stack of pages, of which one is visible.
// With fewer than two pages there is no strip and the page fills the component. Pages belong to the
// caller; one that is deleted while the tabs live is skipped from then on, and its tab keeps its index.
class Tabs : public juce::Component, private Theme::Listener
{
public:
    // Tab buttons draw no background of their own (the strip paints the pills) and take a plain 13-px font.
    class TabButtonStyle : public juce::LookAndFeel_V4
    {
    public:
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
        juce::Font getTextButtonFont (juce::TextButton&, int) override;
    };

    // Called with the page index whenever a page is made current, also when it already was.
    std::function<void (int)> onChange;

    Tabs();
    ~Tabs() override;

    // Adds a tab and its page as children; returns the page's index, or -1 for a null page.
    int addPage (const juce::String& name, juce::Component* page);
    // Indices outside the pages are ignored.
    void setCurrentPage (int index);
    int getCurrentPage() const noexcept { return currentPage; }
    int getNumPages() const noexcept { return (int) pages.size(); }
    juce::Component* getPage (int index) const;
    juce::TextButton* getTabButton (int index) const;
    juce::Rectangle<float> getStripBounds() const noexcept { return stripBounds; }

    // Width of a text button in the strip or in a dialog's button row: the text in the plain 13-px font,
    // 14 px each side, at least 72.
    static int textButtonWidth (const juce::String& text);
    static juce::Font buttonFont();

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    void themeChanged() override;
    void applyTheme();
    void showOnlyCurrentPage();

    TabButtonStyle tabButtonStyle;
    std::vector<std::unique_ptr<juce::TextButton>> buttons;
    std::vector<juce::Component::SafePointer<juce::Component>> pages;
    int currentPage = 0;
    juce::Rectangle<float> stripBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tabs)
};
