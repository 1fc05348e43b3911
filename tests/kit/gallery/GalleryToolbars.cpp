/*
 * Builds two gallery pages, one of toolbars and one of menus, out of small demo components. Each
 * demo derives from Stage for its background, fills its toolbars or menu in its constructor and
 * places them in resized(). toolbarsPage() and menuPage() hand the demos to a SectionGrid with a
 * fixed size, and the grid's setBounds call is what brings on the first resized(). The contents
 * therefore exist before the first layout, and the returned page owns the demos.
 */
#include "kit/ChromeBackground.h"
#include "kit/Icons.h"
#include "kit/MenuModal.h"
#include "kit/NotchDisclosure.h"
#include "kit/NotchToolbar.h"
#include "kit/ThemeSelect.h"
#include "tests/kit/gallery/Gallery.h"

namespace kestrovane::gallery
{
namespace
{
using Factory = LedToolButton::IconFactory;

// A stand-in for the workspace: the window background under the toolbars and menus laid over it.
class Stage : public juce::Component
{
public:
    void paint (juce::Graphics& g) override { background.paint (g); }

private:
    ChromeBackground background { *this };
};

// One string serves as both the button's name and its tooltip. The button is returned so that the
// caller can chain a badge, an LED or a toggle state onto the same line.
LedToolButton& addIconButton (Notch& notch, const juce::String& name, Factory icon)
{
    auto& b = notch.addButton (name);
    b.setIcon (std::move (icon));
    b.setTooltip (name);
    return b;
}

// The two strips beside the workspace, as the editor fills them, with a few badges.
class SideToolbars final : public Stage
{
public:
    SideToolbars()
    {
        left.setGroupOrder (2, 1, 0);
        auto* files = left.addNotch (0, 0, false);
        addIconButton (*files, "New", Icons::plus);
        addIconButton (*files, "Open", Icons::inbox);
        addIconButton (*files, "Save", Icons::download).setBadge ("3");
        auto* tools = left.addNotch (0, 1, false);
        addIconButton (*tools, "Axis", Icons::pencil).setLedOn (true);
        addIconButton (*tools, "Inflexion", Icons::dot);
        addIconButton (*tools, "Edge", Icons::lineRising).setBadge ("NEW");
        auto* labels = left.addNotch (0, 1, false);
        auto& edge = labels->addButton ("Edge labels");
        edge.setLabelText ("EDGE");
        edge.setClickingTogglesState (true);
        // Sets the starting state without telling listeners; later clicks flip it, because
        // setClickingTogglesState is on.
        edge.setToggleState (true, juce::dontSendNotification);
        labels->addButton ("Axis labels").setLabelText ("AXIS");
        addAndMakeVisible (left);

        auto* navigation = right.addNotch (0, 0, false);
        addIconButton (*navigation, "Interact", Icons::cursor).setLedOn (true);
        addIconButton (*navigation, "Pan", Icons::frameCorners);
        addIconButton (*navigation, "Zoom", Icons::eye);
        addIconButton (*navigation, "Rotate", Icons::refresh);
        addIconButton (*navigation, "Style Painter", Icons::brush).setBadge ("12");
        auto* pages = right.addNotch (1, 1, true);
        addIconButton (*pages, "Data Properties", Icons::compass).setClickingTogglesState (true);
        addIconButton (*pages, "Style Properties", Icons::brush).setClickingTogglesState (true);
        right.setReservedLength (0, true);
        addAndMakeVisible (right);
    }

    void resized() override
    {
        // Both strips take the toolbar's own thickness as their width and the full height. The
        // right one is placed from the far edge, so in a 360 wide stage it starts at 360 - t.
        const auto t = NotchToolbar::defaultThickness();
        left.setBounds (0, 0, t, getHeight());
        right.setBounds (getWidth() - t, 0, t, getHeight());
    }

private:
    NotchToolbar left { 1, true };
    NotchToolbar right { 1, false };
};

// Horizontal strips with loose buttons in all three groups, rounded outline corners, and one too short for
// its centred group.
class FlatToolbars final : public Stage
{
public:
    FlatToolbars()
    {
        // All three bars get the same seven buttons: two and three in notches, then two added to
        // the bar itself. What differs between them on screen comes from their constructor
        // arguments, corners and bounds.
        for (auto* bar : { &top, &bottom, &shortBar })
        {
            auto* notch = bar->addNotch (0, 0, false);
            addIconButton (*notch, "Undo", Icons::undo);
            addIconButton (*notch, "Redo", Icons::redo).setBadge ("2");
            auto* middle = bar->addNotch (0, 1, false);
            addIconButton (*middle, "Layers", Icons::layers);
            addIconButton (*middle, "Camera", Icons::camera).setBadge ("ON");
            addIconButton (*middle, "Tag", Icons::tag);
            bar->addButton (2, "Menu")->setIcon (Icons::menu);
            auto* help = bar->addButton (2, "Help");
            help->setIcon (Icons::lifebuoy);
            help->setBadge ("!");
            addAndMakeVisible (*bar);
        }
        // Only these two bars get their corners set; the top bar keeps its defaults for
        // comparison.
        bottom.setOutlineCorners (Theme::cornerRadius(), std::nullopt);
        shortBar.setOutlineCorners (Theme::cornerRadius(), std::nullopt);
    }

    void resized() override
    {
        const auto t = NotchToolbar::defaultThickness();
        top.setBounds (0, 0, getWidth(), t);
        bottom.setBounds (0, getHeight() - t, getWidth(), t);
        // Centred on the stage's height: at 200 the bar starts at 100 - t / 2. The fixed 230 is
        // less than half the 480 the other two get, which is what makes the centred group drop
        // out, so more width or fewer buttons could bring it back.
        shortBar.setBounds (0, getHeight() / 2 - t / 2, 230, t);
    }

private:
    NotchToolbar top { 0, true };
    NotchToolbar bottom { 0, false };
    NotchToolbar shortBar { 0, true };
};

// The sidebar's page rail: no outline, so only its solid notch shows, as a tab.
class Rail final : public Stage
{
public:
    Rail()
    {
        rail.setOutlineVisible (false);
        auto* pages = rail.addNotch (1, 1, true);
        // Switched on without a notification, so that one page shows as the chosen tab from the
        // start.
        addIconButton (*pages, "Data Properties", Icons::compass).setToggleState (true, juce::dontSendNotification);
        addIconButton (*pages, "Style Properties", Icons::brush);
        addAndMakeVisible (rail);
    }

    void resized() override
    {
        const auto t = NotchToolbar::defaultThickness();
        // Asked for here and not in the constructor's first lines, since the buttons must already
        // be in the rail for its length to count them. The rail stands 40 pixels in from the right
        // edge and is centred vertically, at (180 - length) / 2 on this page.
        const auto length = rail.preferredLength();
        rail.setBounds (getWidth() - t - 40, (getHeight() - length) / 2, t, length);
    }

private:
    NotchToolbar rail { 1, false };
};

// A notch's buttons mirrored at twice the size, open as the notch opens it.
class Disclosure final : public Stage
{
public:
    Disclosure()
    {
        auto* notch = toolbar.addNotch (0, 1, false);
        addIconButton (*notch, "Axis", Icons::pencil).setLedOn (true);
        addIconButton (*notch, "Inflexion", Icons::dot);
        auto& label = notch->addButton ("Edge labels");
        label.setLabelText ("EDGE");
        addAndMakeVisible (toolbar);
        // Opened last, when the notch has its three buttons and the toolbar has a parent. The
        // toolbar still has no size at this point; that comes with the first resized().
        notch->showDisclosure();
    }

    void resized() override { toolbar.setBounds (0, 0, getWidth(), NotchToolbar::defaultThickness()); }

private:
    NotchToolbar toolbar { 0, true };
};
} // namespace

std::unique_ptr<SectionGrid> toolbarsPage()
{
    auto page = std::make_unique<SectionGrid>();
    // The sizes given are those of the content alone. The grid adds its padding and title, so 360
    // x 400 takes up a frame of 384 x 444.
    page->add ("Left strip (groups 2, 1, 0), right strip with a solid notch", std::make_unique<SideToolbars>(), 360,
               400);
    page->add ("Horizontal, loose buttons, rounded corners; the short one drops its centred group",
               std::make_unique<FlatToolbars>(), 480, 200);
    page->add ("Rail without outline", std::make_unique<Rail>(), 160, 180);
    page->add ("NotchDisclosure", std::make_unique<Disclosure>(), 320, 130);
    return page;
}

namespace
{
// Filled by position, so the order must match the members of MenuModal::Item. The last value tells
// a normal row from a line.
MenuModal::Item row (int id, const juce::String& name, const juce::String& key = {}, bool enabled = true,
                     bool ticked = false)
{
    return { id, name, key, enabled, ticked, false };
}

MenuModal::Item line()
{
    // The id is 0 and the texts are empty; the rows in this page use ids from 1 up, so none of
    // them shares it.
    return { 0, {}, {}, true, false, true };
}

// The in-window menu open over the workspace, as the editor fills it, with more rows than fit.
class MenuStage final : public Stage
{
public:
    // The content size goes to the menu, while the stage itself is sized by the grid, so the two
    // can disagree on purpose. Categories are added before their items because the later calls
    // name them by index: 0 is File and 2 is View. The other three get no items here.
    explicit MenuStage (int contentWidth, int contentHeight, bool longList)
    {
        addAndMakeVisible (menu);
        menu.addCategory ("File", Icons::inbox);
        menu.addCategory ("Edit", Icons::pencil);
        menu.addCategory ("View", Icons::eye);
        menu.addCategory ("Window", Icons::layers);
        menu.addCategory ("Help", Icons::lifebuoy);
        auto* appearance = menu.addTrailingButton ("Appearance");
        appearance->setIcon (Icons::themeToggle);
        appearance->setTooltip ("Turn the appearance between light, dark and system.");
        // Built on the button that the menu has just returned, so the menu must come first.
        themeSelect = std::make_unique<ThemeSelect> (*appearance);
        themeSelect->setIcon (Icons::cog);
        themeSelect->attachPopup (&menu, 1);
        // Lets the popup's position follow the menu's layout. The lambda holds a bare this, which
        // works because the menu is a member of the stage.
        menu.onLayout = [this] {
            if (themeSelect != nullptr)
                themeSelect->positionPopup();
        };

        menu.setCategoryItems (0, { row (1, "New", "Ctrl+N"), row (2, "Open...", "Ctrl+O"), row (3, "Save", "Ctrl+S"),
                                    row (4, "Save As...", "Shift+Ctrl+S"), line(), row (5, "Quit", "Ctrl+Q") });
        // Eight entries, two of them lines. Without the long list the last line has nothing below
        // it.
        std::vector<MenuModal::Item> view {
            row (10, "Snap to axis", "S", true, true),
            row (11, "Edge labels", "E", true, true),
            row (12, "Axis labels", "A"),
            line(),
            row (13, "Focus selection", "F"),
            row (14, "Reset view", "Home"),
            row (15, "Zoom to a very long name that does not fit beside its key", "Ctrl+Shift+Alt+Z"),
            line(),
        };
        if (longList)
        {
            const juce::StringArray tools { "Interact",  "Inflexion", "Axis",   "Edge",  "Style Painter",
                                            "Pan",       "Zoom",      "Rotate", "Enter", "Leave",
                                            "Import...", "Export...", "Delete" };
            // Adds 13 rows with ids 20 to 32 and the keys "1" to "13". At i = 3 the row is "Edge"
            // with id 23 and key "4", the one disabled row. The ids must stay clear of 10 to 15
            // above.
            for (int i = 0; i < tools.size(); ++i)
                view.push_back (row (20 + i, tools[i], juce::String (i + 1), i != 3));
        }
        menu.setCategoryItems (2, view);
        menu.setContentSize (contentWidth, contentHeight);
        // Selected before the key presses below, which are meant to move through the View rows.
        menu.selectCategory (2);
        menu.setVisible (true);
        // Hovered from the keyboard, as after pressing Down twice.
        for (int i = 0; i < 2; ++i)
            menu.getList().keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    }

    void resized() override { menu.setBounds (getLocalBounds()); }

private:
    // Declared before themeSelect and so destroyed after it: the ThemeSelect refers to a button
    // from this menu and has its popup attached to it.
    MenuModal menu;
    std::unique_ptr<ThemeSelect> themeSelect;
};
} // namespace

std::unique_ptr<SectionGrid> menuPage()
{
    auto page = std::make_unique<SectionGrid>();
    page->add ("MenuModal: more rows than fit, a scroll bar, ticks, keys and a disabled row",
               std::make_unique<MenuStage> (560, 500, true), 640, 580);
    // The menu is asked for 560 x 600 in a stage of only 420 x 320, so this section shows how it
    // copes with too little room.
    page->add ("MenuModal at its default size in a small area", std::make_unique<MenuStage> (560, 600, false), 420,
               320);
    return page;
}
} // namespace kestrovane::gallery
