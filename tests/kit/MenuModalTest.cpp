/*
 * Exercises a menu that fills its parent: where it places its box, category bar and item list, and
 * how categories, keys and pointer presses act on that list. Some tests size a bare MenuModal or
 * its list by hand; those that need focus or clicks go through OpenMenu, which shows the menu in a
 * window and records two of its callbacks. Items are stored per category and reach the list when
 * their category is current. The pixel numbers share one geometry: rows are 30 px high, separators
 * 9, and a 400 x 300 area gives a 320 x 220 box around a 260 x 196 viewport.
 */
#include "kit/MenuModal.h"
#include "kit/Icons.h"
#include "tests/kit/Painting.h"
#include "tests/kit/Pointer.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using namespace kestrovane::testing;
using Item = MenuModal::Item;

Item item (int id, const juce::String& name, const juce::String& key = {}, bool enabled = true, bool ticked = false)
{
    return { id, name, key, enabled, ticked, false };
}

Item separator()
{
    return { 0, {}, {}, true, false, true };
}

// Ids start at 1 while rows start at 0, so row 14 carries id 15. With no separators the height is
// 30 px a row: 20 rows are 600 px.
std::vector<Item> manyItems (int count)
{
    std::vector<Item> items;
    for (int i = 1; i <= count; ++i)
        items.push_back (item (i, "Command " + juce::String (i), "Ctrl+" + juce::String (i)));
    return items;
}

// A menu shown over a window's area, with the list focused as the owner leaves it after opening it.
struct OpenMenu
{
    // The order matters: the host gets its size from the window, so the menu takes the host's
    // bounds after the window exists, and grabs the focus once it is visible there. File is added
    // first and so becomes the current category, index 0.
    OpenMenu (int width, int height)
    {
        host.addAndMakeVisible (menu);
        window = std::make_unique<TestWindow> (host, width, height);
        pointer = std::make_unique<Pointer> (*window);
        menu.addCategory ("File", Icons::inbox);
        menu.addCategory ("View", Icons::eye);
        menu.onItemChosen = [this] (int id) { chosen.push_back (id); };
        // Counting without hiding keeps the menu open, so one test can close it several times and
        // read the total.
        menu.onClose = [this] { ++closes; };
        menu.setBounds (host.getLocalBounds());
        menu.setVisible (true);
        menu.grabKeyboardFocus();
    }

    bool key (int code) { return pointer->key (juce::KeyPress (code)); }

    juce::Component host;
    MenuModal menu;
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<Pointer> pointer;
    std::vector<int> chosen;
    int closes = 0;
};
} // namespace

TEST (MenuModal, PlacesTheBoxBarAndListInItsParent)
{
    struct Case
    {
        int width, height, contentWidth, contentHeight;
        juce::Rectangle<int> box, bar, viewport;
    };
    // The box is the content size, cut to the area less 40 px on each side, and centred: 400 - 80
    // = 320 wide. The bar takes its first 36 px. The viewport starts 16 px after the bar and ends
    // 8 px before the box's right edge, with 12 px above and below: 40 + 36 + 16 = 92, and 360 - 8
    // - 92 = 260.
    const Case cases[] = {
        { 400, 300, 560, 600, { 40, 40, 320, 220 }, { 40, 40, 36, 220 }, { 92, 52, 260, 196 } },
        { 1000, 800, 560, 600, { 220, 100, 560, 600 }, { 220, 100, 36, 600 }, { 272, 112, 500, 576 } },
        // Integer halves: 401 / 2 - 321 / 2 = 200 - 160.
        { 401, 301, 321, 221, { 40, 40, 321, 221 }, { 40, 40, 36, 221 }, { 92, 52, 261, 197 } },
        // Too small for the paddings: they take what there is, in order.
        { 400, 300, 40, 20, { 180, 140, 40, 20 }, { 180, 140, 36, 20 }, { 220, 152, 0, 0 } },
        { 60, 60, 560, 600, { 30, 30, 0, 0 }, { 30, 30, 0, 0 }, { 30, 30, 0, 0 } },
        { 400, 300, -5, 0, { 200, 150, 0, 0 }, { 200, 150, 0, 0 }, { 200, 150, 0, 0 } },
    };
    // In the 40 x 20 box the bar leaves 4 px, all of which the left padding takes, so the viewport
    // starts at 180 + 36 + 4 = 220 with no width.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + ", content " +
                      juce::String (c.contentWidth) + " x " + juce::String (c.contentHeight));
        MenuModal menu;
        menu.addCategory ("File", Icons::inbox);
        int layouts = 0;
        menu.onLayout = [&] { ++layouts; };
        menu.setContentSize (c.contentWidth, c.contentHeight);
        menu.setSize (c.width, c.height);
        EXPECT_EQ (menu.getBoxBounds(), c.box);
        EXPECT_EQ (menu.getCategoryBar().getBounds(), c.bar);
        EXPECT_EQ (menu.getViewport().getBounds(), c.viewport);
        EXPECT_EQ (menu.getList().getWidth(), c.viewport.getWidth());
        EXPECT_GE (layouts, 1);
    }
}

TEST (MenuModal, CategoriesSelectTheirItems)
{
    MenuModal menu;
    // An empty icon refuses the category: -1 comes back, nothing is stored, and the next one added
    // still gets index 0.
    EXPECT_EQ (menu.addCategory ("Nothing", {}), -1);
    EXPECT_EQ (menu.getNumCategories(), 0);
    EXPECT_EQ (menu.getCurrentCategory(), -1);
    EXPECT_EQ (menu.addCategory ("File", Icons::inbox), 0);
    EXPECT_EQ (menu.addCategory ("View", Icons::eye), 1);
    EXPECT_EQ (menu.getCurrentCategory(), 0) << "the first real category";

    const auto* view = menu.getCategory (1);
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (view->button->getTooltip(), "View");
    EXPECT_EQ (view->button->getRadioGroupId(), 1);
    EXPECT_TRUE (menu.getCategory (0)->button->getToggleState());
    EXPECT_FALSE (view->button->getToggleState());

    menu.setCategoryItems (1, { item (10, "Zoom in") });
    EXPECT_TRUE (menu.getList().getItems().empty()) << "not the current category";
    menu.setCategoryItems (-1, { item (99, "Lost") });
    menu.setCategoryItems (2, { item (99, "Lost") });
    menu.setCategoryItems (0, { item (1, "New"), separator(), item (2, "Open...") });
    EXPECT_EQ (menu.getList().getItems().size(), 3u) << "the current category shows at once";

    menu.selectCategory (1);
    EXPECT_EQ (menu.getCurrentCategory(), 1);
    ASSERT_EQ (menu.getList().getItems().size(), 1u);
    EXPECT_EQ (menu.getList().getItems()[0].id, 10);
    EXPECT_TRUE (view->button->getToggleState());
    EXPECT_FALSE (menu.getCategory (0)->button->getToggleState());
    menu.setCurrentCategory (5);
    menu.setCurrentCategory (-1);
    EXPECT_EQ (menu.getCurrentCategory(), 1);
}

TEST (MenuModal, ListRowsAndTheirHits)
{
    MenuModal::MenuList list;
    // The height of 10 is replaced when the items arrive: setItems makes the list as tall as its
    // rows, 30 + 9 + 30 = 69, and leaves the width alone.
    list.setSize (200, 10);
    list.setItems ({ item (1, "New"), separator(), item (2, "Open...") });
    EXPECT_EQ (list.getTotalHeight(), 69);
    EXPECT_EQ (list.getHeight(), 69);
    EXPECT_EQ (list.getWidth(), 200);
    EXPECT_EQ (list.rowBounds (1), juce::Rectangle<int> (0, 30, 200, 9));
    EXPECT_EQ (list.rowBounds (2), juce::Rectangle<int> (0, 39, 200, 30));
    // A row owns its top edge but not its bottom one: the separator spans 30 to 38, and 39 already
    // belongs to row 2. Negative y and y from 69 on hit no row, given as -1.
    const std::pair<int, int> hits[] = { { -1, -1 }, { 0, 0 },  { 29, 0 }, { 30, 1 }, { 35, 1 },
                                         { 38, 1 },  { 39, 2 }, { 68, 2 }, { 69, -1 } };
    for (const auto& [y, row] : hits)
        EXPECT_EQ (list.rowAt (y), row) << "y " << y;
}

TEST (MenuModal, CategoryButtonsAndTheTrailingButtonSitInTheBar)
{
    OpenMenu open (400, 300);
    auto& menu = open.menu;
    menu.setCategoryItems (1, { item (10, "Zoom in") });
    auto* trailing = menu.addTrailingButton ("Appearance");
    // The bar is 220 high: the trailing button keeps the 8-px margin at its far end.
    EXPECT_EQ (trailing->getBounds(), juce::Rectangle<int> (6, 188, 24, 24));
    auto* viewButton = menu.getCategory (1)->button;
    EXPECT_EQ (viewButton->getParentComponent(), menu.getCategoryBar().getNotch (0));
    EXPECT_EQ (viewButton->getBounds(), juce::Rectangle<int> (9, 34, 24, 24));

    open.pointer->click (*viewButton, { 12.0f, 12.0f });
    EXPECT_EQ (menu.getCurrentCategory(), 1);
    EXPECT_EQ (menu.getList().getItems().size(), 1u);
    EXPECT_FALSE (menu.getCategory (0)->button->getToggleState());
    // The buttons share a radio group, so clicking the lit one must not switch it off and leave no
    // category lit.
    open.pointer->click (*viewButton, { 12.0f, 12.0f });
    EXPECT_EQ (menu.getCurrentCategory(), 1) << "a second click keeps it";
    open.pointer->click (*menu.getCategory (0)->button, { 12.0f, 12.0f });
    EXPECT_EQ (menu.getCurrentCategory(), 0);
    EXPECT_TRUE (open.chosen.empty());
    EXPECT_EQ (open.closes, 0);
}

TEST (MenuModal, KeysMoveOverSeparatorsStopAtTheEndsAndChooseOnlyEnabledRows)
{
    OpenMenu open (400, 300);
    auto& list = open.menu.getList();
    // Rows are 0 Open, 1 separator, 2 Close (disabled), 3 Quit and 4 separator. The separator at
    // the end checks that Down stops at the last real row, not at the last row.
    open.menu.setCategoryItems (
        0, { item (1, "Open"), separator(), item (2, "Close", {}, false), item (3, "Quit"), separator() });
    ASSERT_TRUE (list.hasKeyboardFocus (false)) << "the menu hands its focus to the list";

    struct Step
    {
        int key;
        int hover;
        std::vector<int> chosen;
    };
    // With nothing hovered, Up and Return do nothing. Down then goes from 0 to 2 past the
    // separator; the disabled row can be hovered, but Return and Space choose nothing there. At 3
    // a further Down finds just a separator and stays. Return adds id 3, and on the way back Up
    // stops at 0, where Space adds id 1.
    const Step steps[] = {
        { juce::KeyPress::upKey, -1, {} },         { juce::KeyPress::returnKey, -1, {} },
        { juce::KeyPress::downKey, 0, {} },        { juce::KeyPress::downKey, 2, {} },
        { juce::KeyPress::returnKey, 2, {} },      { juce::KeyPress::spaceKey, 2, {} },
        { juce::KeyPress::downKey, 3, {} },        { juce::KeyPress::downKey, 3, {} },
        { juce::KeyPress::returnKey, 3, { 3 } },   { juce::KeyPress::upKey, 2, { 3 } },
        { juce::KeyPress::upKey, 0, { 3 } },       { juce::KeyPress::upKey, 0, { 3 } },
        { juce::KeyPress::spaceKey, 0, { 3, 1 } },
    };
    int n = 0;
    for (const auto& step : steps)
    {
        SCOPED_TRACE ("step " + juce::String (++n));
        EXPECT_TRUE (open.key (step.key)) << "consumed";
        EXPECT_EQ (list.getHoverRow(), step.hover);
        EXPECT_EQ (open.chosen, step.chosen);
    }
    // Keys the menu does not use stop at it: the window behind it never hears of them.
    EXPECT_TRUE (open.key ('a'));
    EXPECT_EQ (open.closes, 0);
    EXPECT_TRUE (open.key (juce::KeyPress::escapeKey));
    EXPECT_EQ (open.closes, 1);
    open.menu.onClose = nullptr;
    EXPECT_TRUE (open.key (juce::KeyPress::escapeKey)) << "consumed without a hook";
    EXPECT_TRUE (open.menu.isVisible()) << "the owner hides the menu";
}

TEST (MenuModal, PressesChooseRowsOrCloseFromOutsideTheBox)
{
    OpenMenu open (400, 300);
    auto& menu = open.menu;
    auto& list = menu.getList();
    // Heights 30, 9, 30 and 30 put Open at 0 to 29, the separator at 30 to 38, Close at 39 to 68
    // and Quit at 69 to 98, so y 50, 34 and 80 below hit Close, the separator and Quit.
    menu.setCategoryItems (0, { item (1, "Open"), separator(), item (2, "Close", {}, false), item (3, "Quit") });

    open.pointer->moveTo (list, { 50.0f, 50.0f });
    EXPECT_EQ (list.getHoverRow(), 2) << "a disabled row is hovered, though not highlighted";
    open.pointer->click (list, { 50.0f, 50.0f });
    open.pointer->click (list, { 50.0f, 34.0f });
    EXPECT_TRUE (open.chosen.empty()) << "a disabled row and a separator";
    open.pointer->click (list, { 50.0f, 80.0f });
    EXPECT_EQ (open.chosen, std::vector<int> { 3 });
    EXPECT_EQ (list.getHoverRow(), 3);

    // Inside the box, below the list and beside the bar.
    const auto box = menu.getBoxBounds();
    // The box ends at y 260 and the viewport at 248, so y 256 is in the bottom padding; x 50 in
    // the next click falls within the bar's 40 to 76. Neither point is outside the box, so neither
    // closes the menu.
    open.pointer->click (menu, { (float) box.getCentreX(), (float) box.getBottom() - 4.0f });
    open.pointer->click (menu, { (float) box.getX() + 10.0f, (float) box.getBottom() - 4.0f });
    EXPECT_EQ (open.closes, 0);
    EXPECT_EQ (open.chosen.size(), 1u);
    open.pointer->click (menu, { 10.0f, 10.0f });
    EXPECT_EQ (open.closes, 1);
    open.pointer->click (menu, { (float) box.getRight() + 5.0f, (float) box.getCentreY() });
    EXPECT_EQ (open.closes, 2);
    open.pointer->moveTo (menu, { 10.0f, 10.0f });
    EXPECT_EQ (list.getHoverRow(), -1) << "the pointer left the list";
}

TEST (MenuModal, KeyTextsStayClearOfAScrollBarThatComesAfterLayout)
{
    OpenMenu open (400, 300);
    auto& menu = open.menu;
    auto& viewport = menu.getViewport();
    menu.setCategoryItems (0, manyItems (3));
    EXPECT_FALSE (viewport.getVerticalScrollBar().isVisible());
    EXPECT_EQ (menu.getList().getWidth(), 260);

    // Twenty rows need 600 px of the 196 shown: the bar appears and the list narrows beside it.
    menu.setCategoryItems (0, manyItems (20));
    ASSERT_TRUE (viewport.getVerticalScrollBar().isVisible());
    EXPECT_EQ (menu.getList().getWidth(), 260 - viewport.getScrollBarThickness());
    EXPECT_EQ (menu.getList().getWidth(), viewport.getMaximumVisibleWidth());

    // The same through a category change, and back.
    menu.setCategoryItems (1, manyItems (2));
    menu.selectCategory (1);
    EXPECT_FALSE (viewport.getVerticalScrollBar().isVisible());
    EXPECT_EQ (menu.getList().getWidth(), 260);
    menu.selectCategory (0);
    EXPECT_EQ (menu.getList().getWidth(), viewport.getMaximumVisibleWidth());

    // The key text keeps its 12-px padding from the bar: ink just before the padding, none in it.
    const auto image = menu.createComponentSnapshot (menu.getLocalBounds());
    const auto visible = viewport.getMaximumVisibleWidth();
    // Counts pixels whose brightness differs from the panel's by more than 0.1, between two x
    // positions of the list's first row. Cutting 8 px from the row's top and bottom keeps its
    // edges out of the count and leaves 14 px of height.
    const auto inkIn = [&] (int fromX, int toX) {
        int count = 0;
        // withX moves the row and keeps its width, and withRight then cuts it at toX; the other
        // way round the right edge would land elsewhere.
        const auto row =
            menu.getLocalArea (&menu.getList(), menu.getList().rowBounds (0).withX (fromX).withRight (toX));
        for (int x = row.getX(); x < row.getRight(); ++x)
            for (int y = row.getY() + 8; y < row.getBottom() - 8; ++y)
                if (std::abs (image.getPixelAt (x, y).getBrightness() - Theme::panelFill (1.0f).getBrightness()) > 0.1f)
                    ++count;
        return count;
    };
    EXPECT_GT (inkIn (visible - 22, visible - 12), 10);
    EXPECT_EQ (inkIn (visible - 12, visible), 0);
}

TEST (MenuModal, KeyboardHoverScrollsTheRowIntoView)
{
    OpenMenu open (400, 300);
    auto& menu = open.menu;
    auto& list = menu.getList();
    menu.setCategoryItems (0, manyItems (20));
    // Nothing is hovered at first, so the first Down reaches row 0 and the fifteenth row 14, which
    // spans 420 to 450.
    for (int i = 0; i < 15; ++i)
        open.key (juce::KeyPress::downKey);
    EXPECT_EQ (list.getHoverRow(), 14);
    EXPECT_TRUE (menu.getViewport().getViewArea().contains (list.rowBounds (14)));
    EXPECT_EQ (menu.getViewport().getViewPositionY(), 450 - 196) << "the row's bottom at the view's bottom";
    for (int i = 0; i < 14; ++i)
        open.key (juce::KeyPress::upKey);
    EXPECT_EQ (list.getHoverRow(), 0);
    EXPECT_EQ (menu.getViewport().getViewPositionY(), 0);

    // The pointer hovering rows scrolls nothing.
    open.pointer->moveTo (list, { 50.0f, 190.0f });
    EXPECT_EQ (list.getHoverRow(), 6);
    EXPECT_EQ (menu.getViewport().getViewPositionY(), 0);
}

TEST (MenuModal, PaintsScrimBoxAndHoverInBothAppearances)
{
    MenuModal menu;
    menu.addCategory ("File", Icons::inbox);
    menu.setCategoryItems (0, { item (1, "Snap to axis", "S", true, true), item (2, "Open", "Ctrl+O") });
    menu.setSize (400, 300);
    // No window means no focus to send a key through, so the list is called directly; Down hovers
    // row 0.
    menu.getList().keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    int themeCalls = 0;
    menu.onThemeChanged = [&] { ++themeCalls; };

    for (const auto mode : bothAppearances())
    {
        ScopedThemeMode theme (mode);
        SCOPED_TRACE (Theme::modeToString (mode));
        const auto image = paintToImage (menu);
        EXPECT_TRUE (coloursNear (image.getPixelAt (5, 5), Theme::shade (4.0f)));
        const auto box = menu.getBoxBounds();
        // Four px in from the box's right edge is past the viewport, which ends 8 px before it, so
        // this is the bare panel.
        EXPECT_TRUE (coloursNear (image.getPixelAt (box.getRight() - 4, box.getCentreY()), Theme::panelFill (1.0f)));
        // Near the top of the hovered row's pill, above its text.
        const auto pill = menu.getLocalArea (&menu.getList(), juce::Rectangle<int> (100, 2, 1, 1));
        EXPECT_TRUE (coloursNear (image.getPixelAt (pill.getX(), pill.getY()),
                                  Theme::panelFill (1.0f).overlaidWith (Theme::text().withAlpha (0.08f))));
        const auto unhovered = menu.getLocalArea (&menu.getList(), juce::Rectangle<int> (100, 32, 1, 1));
        EXPECT_TRUE (coloursNear (image.getPixelAt (unhovered.getX(), unhovered.getY()), Theme::panelFill (1.0f)));
    }
    EXPECT_GE (themeCalls, 2);
}
