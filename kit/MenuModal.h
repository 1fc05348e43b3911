#pragma once

#include "kit/LedToolButton.h"
#include "kit/NotchToolbar.h"
#include "kit/OverlayFocus.h"
#include "kit/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The kit's in-window menu: over a dimming scrim, a rounded box with a strip of category buttons on its left
// and a scrolling list of the current category's items. It starts hidden and never hides itself: the owner
// shows it over its work area and hides it from onClose and after onItemChosen. Message thread only.
class MenuModal : public juce::Component, private Theme::Listener
{
public:
    struct Item
    {
        int id = 0; // reported when chosen
        juce::String name;
        juce::String keyText; // right-aligned; may be empty
        bool enabled = true;
        bool ticked = false;
        bool separator = false; // a line that cannot be chosen
    };

    // The rows of the current category: 30 px per item, 9 per separator. Up and Down move the hover row
    // (skipping separators and scrolling it into view), Return and Space choose it, a click chooses a row.
    class MenuList : public juce::Component
    {
    public:
        std::function<void (int)> onChosen;

        MenuList();

        // Clears the hover row; the height becomes the rows' total, the width stays.
        void setItems (std::vector<Item> newItems);
        const std::vector<Item>& getItems() const noexcept { return items; }
        // The row whose span holds y, or -1.
        int rowAt (int y) const;
        juce::Rectangle<int> rowBounds (int row) const;
        int getHoverRow() const noexcept { return hoverRow; }
        int getTotalHeight() const noexcept { return totalHeight; }

        void paint (juce::Graphics& g) override;
        void mouseMove (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;
        void mouseDown (const juce::MouseEvent& e) override;
        bool keyPressed (const juce::KeyPress& key) override;

    private:
        void setHoverRow (int row);
        void scrollToRow (int row);
        bool isChoosable (int row) const;

        std::vector<Item> items;
        std::vector<int> rowTops;
        int totalHeight = 0;
        int hoverRow = -1;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuList)
    };

    struct Category
    {
        juce::String name;
        LedToolButton* button = nullptr; // owned by the category notch
        std::vector<Item> items;
    };

    std::function<void (int)> onItemChosen;
    // Escape, or a press outside the box.
    std::function<void()> onClose;
    std::function<void()> onThemeChanged;
    // At the end of every layout.
    std::function<void()> onLayout;

    MenuModal();
    ~MenuModal() override;

    // A category with a radio button in the strip, or -1 for an empty factory. The first one becomes current.
    int addCategory (const juce::String& name, LedToolButton::IconFactory icon);
    // A button at the far end of the strip; the caller sets it up.
    LedToolButton* addTrailingButton (const juce::String& name);
    // An index outside the categories drops the items.
    void setCategoryItems (int index, std::vector<Item> items);
    void selectCategory (int index);
    // An index outside the categories is ignored.
    void setCurrentCategory (int index);
    int getCurrentCategory() const noexcept { return currentCategory; }
    int getNumCategories() const noexcept { return (int) categories.size(); }
    const Category* getCategory (int index) const;
    // The largest box; values below 1 give 0. The box also keeps 40 px from each side. Initially 560 x 600.
    void setContentSize (int width, int height);

    juce::Rectangle<int> getBoxBounds() const noexcept { return boxBounds; }
    NotchToolbar& getCategoryBar() noexcept { return categoryBar; }
    MenuList& getList() noexcept { return list; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    void resized() override;
    void paint (juce::Graphics& g) override;
    // While shown, the menu owns the keyboard, the wheel and pinches: keys the list and Escape do not use
    // stop here, never reaching the window behind it.
    bool keyPressed (const juce::KeyPress& key) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    void mouseMagnify (const juce::MouseEvent&, float) override {}
    void mouseDown (const juce::MouseEvent& e) override;
    void focusGained (FocusChangeType cause) override;

private:
    // Keeps the list as wide as the room beside its scroll bar whenever the bar comes or goes, so that
    // the right-aligned key texts are never under it.
    class ListViewport final : public juce::Viewport
    {
    public:
        void visibleAreaChanged (const juce::Rectangle<int>&) override;
    };

    void themeChanged() override;
    void fitListWidth();

    NotchToolbar categoryBar { 1, true };
    Notch* categoryNotch = nullptr;
    MenuList list;
    ListViewport viewport;
    std::vector<Category> categories;
    int currentCategory = -1;
    int contentWidth = 560;
    int contentHeight = 600;
    juce::Rectangle<int> boxBounds;

    OverlayFocus focusKeeper { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuModal)
};
