/*
 * Drives the editor's main component and checks what it lays out, enables, saves and draws. Tests
 * that need no window build a Bare, which owns a component and a temporary settings file; the
 * others open an Editor with a real window, several of them reading its pixels back from the
 * screen. Button clicks and message boxes arrive through the message loop, so a test triggers an
 * action, pumps messages, and only then looks at the result. The theme mode is shared by the whole
 * process, so tests that change it set light again at their end.
 */
#include "app/AppSettings.h"
#include "app/MainLayout.h"
#include "document/DocumentFileAccess.h"
#include "tests/app/EditorHarness.h"
#include "tests/app/ScreenCapture.h"
#include "tests/app/Screenshots.h"
#include "tests/support/TreeBuilder.h"
#include "tests/workspace/WindowCapture.h"
#include "workspace/Breadcrumb.h"

#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>

namespace kestrovane::testing
{
namespace
{
using R = juce::Rectangle<int>;

// The main component alone, not on screen, with a settings file of its own: for what needs no window.
struct Bare
{
    // The settings text is written before the component is built, because the component takes its
    // sidebar state from the file as it starts. Without text no file is written, and the component
    // starts from its defaults: sidebar open, data page shown.
    explicit Bare (const juce::String& settingsXml = {})
    {
        ::setenv ("KESTROVANE_UPDATE_FEED", "", 1);
        // The temporary file is only a name until something is created there; here it becomes a
        // folder, so that the settings file can lie inside it.
        folder.getFile().createDirectory();
        if (settingsXml.isNotEmpty())
        {
            // An EXPECT and not an ASSERT: the fatal macros return a value from the enclosing
            // function, which does not compile in a constructor.
            EXPECT_TRUE (settingsFile().replaceWithText (settingsXml));
        }
        main = std::make_unique<MainComponent> (settingsFile());
    }
    ~Bare()
    {
        // The component goes before the folder that holds its settings file. A test may already
        // have reset it, and resetting an empty pointer does nothing.
        main.reset();
        folder.getFile().deleteRecursively();
        ::unsetenv ("KESTROVANE_UPDATE_FEED");
    }

    // Built from the folder alone, so it works before the component exists, as the constructor
    // needs, and still works after a test has destroyed it.
    juce::File settingsFile() const { return folder.getFile().getChildFile ("Kestrovane.settings"); }
    MainComponent::Impl& impl() { return MainComponentTestAccess::impl (*main); }

    // Declared before the component, so that it is also destroyed after it.
    juce::TemporaryFile folder;
    // Empty once a test has reset it to play the window's end; impl() dereferences it and must not
    // be called from then on.
    std::unique_ptr<MainComponent> main;
};

// Gives settings in the XML form that juce::PropertiesFile reads: one VALUE element for each pair,
// under a PROPERTIES root. For example { "sidebarOpen", "0" } becomes a VALUE with name
// "sidebarOpen" and val "0". The keys are not checked against SettingsKeys, so a misspelt one
// would simply leave the default in force.
juce::String settingsWith (std::initializer_list<std::pair<const char*, const char*>> values)
{
    juce::XmlElement xml ("PROPERTIES");
    for (const auto& [key, value] : values)
    {
        auto* e = xml.createNewChildElement ("VALUE");
        e->setAttribute ("name", key);
        e->setAttribute ("val", value);
    }
    return xml.toString();
}

// Pins the layout at the size the component gives itself, since nothing here calls setSize. The
// menu bar takes 24 of the 800 pixels in height, which leaves 776 for the workspace view.
TEST (MainComponentLayout, At1200By800)
{
    Bare bare;
    auto& impl = bare.impl();
    EXPECT_EQ (bare.main->getBounds(), R (0, 0, 1200, 800));
    EXPECT_FALSE (impl.compact);
    EXPECT_EQ (impl.menuBar.getBounds(), R (0, 0, 1200, 24));
    EXPECT_EQ (impl.workspaceView.getBounds(), R (0, 24, 1200, 776));
    // From here on the bounds are relative to the workspace view, so y is 0 just below the menu
    // bar. The panel is 286 wide and ends at the right edge: 1200 - 286 = 914.
    EXPECT_EQ (impl.propertiesPanel.getBounds(), R (914, 0, 286, 776));
    EXPECT_TRUE (impl.propertiesPanel.isVisible());
    EXPECT_EQ (impl.leftToolbar.getBounds(), R (0, 0, 36, 776));
    // The right toolbar stands against the open panel: 914 - 36 = 878. When the panel moves, this
    // toolbar moves with it.
    EXPECT_EQ (impl.rightToolbar.getBounds(), R (878, 0, 36, 776));
    EXPECT_EQ (impl.editBar.getBounds(), R (50, 14, 100, 42));
    // The floating bars keep 14 pixels from the toolbars and from the view's edges. The view bar
    // ends at 792 + 72 = 864, which is 878 - 14; the done bar ends at the same x and at y 720 + 42
    // = 762, which is 776 - 14.
    EXPECT_EQ (impl.viewBar.getBounds(), R (792, 14, 72, 42));
    EXPECT_EQ (impl.doneBar.getBounds(), R (780, 720, 84, 42));
    // The hint bar is as wide as its text asks, which depends on the font, so its width is
    // compared with the bar's own answer and not with a fixed number.
    EXPECT_EQ (impl.hintBar.getBounds(), R (50, 720, impl.hintBar.getIdealWidth(), 42));
    EXPECT_GT (impl.hintBar.getIdealWidth(), 28);
    EXPECT_FALSE (impl.scrim.isVisible());
    EXPECT_FALSE (impl.sidebarRail.isVisible());
    EXPECT_EQ (impl.menuModal->getBounds(), R (0, 0, 1200, 776));
    // Every bar lies on the workspace view, where the OpenGL surface paints it.
    for (auto* c : std::initializer_list<juce::Component*> {
             &impl.propertiesPanel, &impl.editBar, &impl.viewBar, &impl.doneBar, &impl.hintBar, &impl.leftToolbar,
             &impl.rightToolbar, &impl.sidebarRail, &impl.scrim, impl.menuModal.get(), impl.controlsModal.get(),
             impl.deleteModal.get() })
        EXPECT_EQ (c->getParentComponent(), &impl.workspaceView);
}

// Pins the width at which the layout turns compact, one pixel on each side of it. In the wide
// layout the open panel pushes the right toolbar inwards; in the compact one the panel lies over
// the workspace, with a scrim behind it and a rail beside it.
TEST (MainComponentLayout, CompactBelow768)
{
    Bare bare;
    auto& impl = bare.impl();

    // 768 is the narrowest width that still has the wide layout: 768 - 286 - 36 = 446 for the
    // right toolbar.
    bare.main->setSize (768, 800);
    EXPECT_FALSE (impl.compact);
    EXPECT_FALSE (impl.scrim.isVisible());
    EXPECT_EQ (impl.rightToolbar.getBounds(), R (446, 0, 36, 776));

    bare.main->setSize (767, 800);
    EXPECT_TRUE (impl.compact);
    EXPECT_EQ (impl.propertiesPanel.getBounds(), R (481, 0, 286, 776));
    // In the compact layout the toolbar keeps to the window's edge, 767 - 36 = 731, and so lies
    // within the panel's range from 481 to 767 instead of beside it.
    EXPECT_EQ (impl.rightToolbar.getBounds(), R (731, 0, 36, 776));
    EXPECT_TRUE (impl.scrim.isVisible());
    EXPECT_EQ (impl.scrim.getBounds(), R (0, 0, 767, 776));
    EXPECT_TRUE (impl.sidebarRail.isVisible());
    const auto railLength = impl.sidebarRail.preferredLength();
    // The rail takes the toolbar's place at the panel's left side, 481 - 36 = 445, and is centred
    // in the 776 pixels of height. Its length comes from its buttons, so it is asked for rather
    // than written down.
    EXPECT_EQ (impl.sidebarRail.getBounds(), R (445, (776 - railLength) / 2, 36, railLength));
    // The panel above the scrim, the rail above both.
    const auto& children = impl.workspaceView.getChildren();
    // JUCE paints children in list order, so a higher index means nearer to the front.
    EXPECT_GT (children.indexOf (&impl.propertiesPanel), children.indexOf (&impl.scrim));
    EXPECT_GT (children.indexOf (&impl.sidebarRail), children.indexOf (&impl.propertiesPanel));
}

// A sidebar saved as closed must be closed from the first layout on, with no slide running. The
// saved page is remembered all the same, but its button stays unlit, because a page counts as
// shown only while the sidebar is open.
TEST (MainComponentSidebar, StartsAsSavedWithoutAnimation)
{
    Bare bare (settingsWith ({ { "sidebarOpen", "0" }, { "sidebarPage", "1" } }));
    auto& impl = bare.impl();
    EXPECT_FALSE (impl.sidebarOpen);
    EXPECT_EQ (impl.slide.progress, 0.0f);
    EXPECT_FALSE (impl.slide.isSliding());
    EXPECT_FALSE (impl.propertiesPanel.isVisible());
    EXPECT_EQ (impl.propertiesPanel.getPage(), 1);
    EXPECT_FALSE (impl.stylePageButton->getToggleState());
    // With the panel away the toolbar reaches the view's edge: 1200 - 36 = 1164.
    EXPECT_EQ (impl.rightToolbar.getBounds(), R (1164, 0, 36, 776));
}

// Steps the slide by hand with made-up times in milliseconds, so the result does not depend on the
// display. The first update after a start sets time zero, and a slide lasts 240 ms: 60 ms is a
// quarter of it, and a reversal begun at 1100 ends at 1340.
TEST (MainComponentSidebar, SlideEasesOutAndAReversalStartsFromWhereItIs)
{
    Bare bare (settingsWith ({ { "sidebarOpen", "0" } }));
    auto& impl = bare.impl();
    auto& slide = impl.slide;

    // On a closed sidebar this opens it. The new state and the setting change at once, before the
    // slide has taken a single step, so code that reads sidebarOpen sees the target and not the
    // panel's position.
    impl.showPropertiesPage (0);
    EXPECT_TRUE (impl.sidebarOpen);
    EXPECT_EQ (openSettingsFile (bare.settingsFile())->getValue (SettingsKeys::sidebarOpen), "1");
    ASSERT_TRUE (slide.isSliding());
    slide.updater.update (1000.0); // the start
    slide.updater.update (1060.0);
    // Kept to compare with later: the reversal has to begin at exactly this progress, or the panel
    // would jump.
    const auto quarter = slide.progress;
    // Ease out: a quarter of the time covers well over a quarter of the way.
    EXPECT_GT (quarter, 0.5f);
    EXPECT_LT (quarter, 1.0f);
    EXPECT_TRUE (impl.propertiesPanel.isVisible());
    // The panel's left edge follows the progress: at 0.5 it would be at 1200 - 143 = 1057, with
    // half of its 286 pixels showing.
    EXPECT_EQ (impl.propertiesPanel.getX(), impl.workspaceView.getWidth() - juce::roundToInt (quarter * 286.0f));

    impl.showPropertiesPage (0); // the same page again closes
    EXPECT_FALSE (impl.sidebarOpen);
    // The 40 ms since the last step do not count. This update only sets the new time zero, so the
    // progress is still what it was when the direction changed.
    slide.updater.update (1100.0); // the new start
    EXPECT_FLOAT_EQ (slide.progress, quarter);
    slide.updater.update (1160.0);
    EXPECT_LT (slide.progress, quarter);
    // One millisecond before the end the slide must still run. The way back takes the full 240 ms,
    // although the panel had come only part of the way out.
    slide.updater.update (1339.0);
    EXPECT_TRUE (slide.isSliding());
    slide.updater.update (1340.0);
    EXPECT_EQ (slide.progress, 0.0f);
    EXPECT_FALSE (slide.isSliding());
    EXPECT_FALSE (impl.propertiesPanel.isVisible());

    // Toward where it already is: the end runs at once.
    int done = 0;
    // The callback is counted straight after the call, without another update, so it has to run
    // inside slideTo. Were it left to the next tick, it would not run at all, as no slide is
    // started.
    slide.slideTo (false, nullptr, [&] { ++done; });
    EXPECT_EQ (done, 1);
    EXPECT_FALSE (slide.isSliding());
}

// Each page has two buttons, one in the right toolbar and one in the rail. Whichever is clicked,
// both must show the same state, since the layout decides which of them the user sees.
TEST (MainComponentSidebar, PageButtonsAndTheirRailTwins)
{
    Bare bare;
    auto& impl = bare.impl();
    // In pairs: the data page's button and its twin, then the style page's button and its twin.
    const auto states = [&] {
        return std::array<bool, 4> { impl.dataPageButton->getToggleState(), impl.railDataButton->getToggleState(),
                                     impl.stylePageButton->getToggleState(), impl.railStyleButton->getToggleState() };
    };
    EXPECT_EQ (states(), (std::array<bool, 4> { true, true, false, false }));

    impl.stylePageButton->triggerClick(); // the other page: switches and stays open
    // triggerClick only posts the click, so the message loop has to run before its effect can be
    // seen.
    pumpMessages (50);
    EXPECT_TRUE (impl.sidebarOpen);
    EXPECT_EQ (impl.propertiesPanel.getPage(), 1);
    EXPECT_EQ (states(), (std::array<bool, 4> { false, false, true, true }));

    impl.railStyleButton->triggerClick(); // the page shown: closes
    pumpMessages (50);
    EXPECT_FALSE (impl.sidebarOpen);
    EXPECT_EQ (states(), (std::array<bool, 4> { false, false, false, false }));
    // Closing leaves the saved page alone, so the sidebar can open on it again later.
    EXPECT_EQ (openSettingsFile (bare.settingsFile())->getValue (SettingsKeys::sidebarPage), "1");
}

// Checks the order of the buttons by name, then where their tooltips come from: a button bound to
// a command shows the command's text, and one that is not keeps its own.
TEST (MainComponentToolbars, ButtonsInTheirNotchesWithTheirCommandsTooltips)
{
    Bare bare;
    auto& impl = bare.impl();
    // Character 31 stands between a command's name and its key in a tooltip, as in "Undo",
    // character 31, "ctrl + Z".
    const auto sep = juce::String::charToString (31);

    struct Expected
    {
        NotchToolbar* toolbar;
        int notch;
        juce::StringArray names;
    };
    const Expected notches[] = {
        { &impl.leftToolbar, 0, { "New workspace", "Open workspace", "Save workspace" } },
        { &impl.leftToolbar, 1, { "Axis", "Inflexion", "Edge" } },
        { &impl.leftToolbar, 2, { "Edge labels", "Axis labels" } },
        { &impl.rightToolbar, 0, { "Interact", "Pan", "Zoom", "Rotate", "Style Painter" } },
        { &impl.rightToolbar, 1, { "Data Properties", "Style Properties" } },
        { &impl.sidebarRail, 0, { "Data Properties", "Style Properties" } },
    };
    for (const auto& n : notches)
    {
        auto* notch = n.toolbar->getNotch (n.notch);
        // Fatal, because the loop below would otherwise read through a null pointer.
        ASSERT_NE (notch, nullptr);
        juce::StringArray names;
        for (int i = 0; i < notch->getNumButtons(); ++i)
            names.add (notch->getButton (i)->getName());
        EXPECT_EQ (names, n.names);
    }
    EXPECT_TRUE (impl.rightToolbar.getNotch (1)->isSolid());
    EXPECT_FALSE (impl.sidebarRail.isOutlineVisible());
    EXPECT_EQ (impl.edgeLabelsButton->getLabelText(), "EDGE");
    EXPECT_EQ (impl.axisLabelsButton->getLabelText(), "AXIS");

    // A bound button's tooltip is its command's name and key, not its own name.
    EXPECT_EQ (impl.leftToolbar.getNotch (0)->getButton (1)->getTooltip(), "Open..." + sep + "ctrl + O");
    EXPECT_EQ (impl.interactButton->getTooltip(), "Interact" + sep + "Q");
    // This command has no key, so the separator is left out as well.
    EXPECT_EQ (impl.edgeLabelsButton->getTooltip(), "Edge labels");
    EXPECT_EQ (impl.editBar.undoButton.getTooltip(), "Undo" + sep + "ctrl + Z");
    EXPECT_EQ (impl.viewBar.resetViewButton.getTooltip(), "Reset view" + sep + "H");
    EXPECT_EQ (impl.dataPageButton->getTooltip(), "Data Properties" + sep + "alt + D");
    // The menu button and the rail's buttons keep tooltips of their own. The rail's style button
    // therefore reads differently from its twin in the toolbar, though both act on the same page.
    EXPECT_EQ (impl.editBar.menuButton.getTooltip(), "Open the menu (Alt+F, Alt+T, Alt+V, Alt+W, Alt+H).");
    EXPECT_EQ (impl.railStyleButton->getTooltip(),
               "Show or hide the Style properties page: style, colour and the crayon palette.");
}

// Pins when the done bar and its two buttons show. Tools 1 to 3 show the bar with Done, whatever
// is selected. The interact tool, 0, shows it with the trash button, and only for a selection that
// can be deleted. The other tools tried here hide it.
TEST (MainComponentToolbars, DoneBarFollowsToolAndSelection)
{
    Bare bare;
    auto& impl = bare.impl();
    auto& document = impl.document;
    const auto child = document.addInflexion ({ 3.0, 0.0, 0.0 }, {}, 0.0);
    const auto other = document.addInflexion ({ -3.0, 0.0, 0.0 }, {}, 0.0);
    const auto edge = document.addEdge (child, other);
    ASSERT_TRUE (edge.isNotEmpty());

    struct Case
    {
        const char* name;
        int tool;
        Selection selection;
        bool bar, done, trash;
    };
    // The node whose inside is being shown counts as no selection to delete, unlike its child. An
    // edge selected under the axis tool gives Done and no trash button: the tool decides before
    // the selection does.
    const Case cases[] = {
        { "interact, nothing", 0, {}, false, false, false },
        { "interact, edge", 0, { Selection::Kind::edge, edge }, true, false, true },
        { "interact, workspace node", 0, { Selection::Kind::inflexion, document.workspaceId }, false, false, false },
        { "interact, child", 0, { Selection::Kind::inflexion, child }, true, false, true },
        { "axis tool, edge", 2, { Selection::Kind::edge, edge }, true, true, false },
        { "inflexion tool, nothing", 1, {}, true, true, false },
        { "pan, child", 5, { Selection::Kind::inflexion, child }, false, false, false },
        { "style painter, edge", 4, { Selection::Kind::edge, edge }, false, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        document.select (c.selection);
        impl.setTool (c.tool);
        // isVisible gives a component's own flag and not its parent's, so the buttons have to be
        // hidden themselves even when the whole bar is.
        EXPECT_EQ (impl.doneBar.isVisible(), c.bar);
        EXPECT_EQ (impl.doneBar.doneButton.isVisible(), c.done);
        EXPECT_EQ (impl.doneBar.trashButton.isVisible(), c.trash);
    }

    // Unchanged hints leave the hint bar's size alone.
    impl.hintBar.setSize (10, 10);
    impl.syncToolButtons();
    // A width of 10 is below what the bar's text asks for, so fitting the bar again would show
    // here as a larger number.
    EXPECT_EQ (impl.hintBar.getBounds().getWidth(), 10);
}

// Flattens a menu into texts that can be compared in one step: "|" for a separator and " [x]"
// after a ticked item. Separators add nothing to enabled, so its indices do not match those of the
// texts: a menu of five texts with one separator gives four flags. Submenus are not entered, and
// flags are appended to what the vector already holds.
juce::StringArray itemTexts (const juce::PopupMenu& menu, std::vector<bool>* enabled = nullptr)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
        {
            texts.add ("|");
            continue;
        }
        texts.add (item.text + (item.isTicked ? " [x]" : ""));
        if (enabled != nullptr)
            enabled->push_back (item.isEnabled);
    }
    return texts;
}

// The submenu returned belongs to the menu passed in, so that menu must be kept in a variable for
// as long as the pointer is used. Null when there is no such item.
const juce::PopupMenu* recentSubmenu (const juce::PopupMenu& file)
{
    for (juce::PopupMenu::MenuItemIterator it (file); it.next();)
        if (it.getItem().text == "Recent Documents")
            return it.getItem().subMenu.get();
    return nullptr;
}

// Follows three recent files through the menu bar's menu and the in-window one, then clears them.
// Two of the files share a name in different folders, and the third does not exist.
TEST (MainComponentMenus, RecentDocumentsInBothMenus)
{
    Bare bare;
    auto& impl = bare.impl();
    juce::TemporaryFile a1, b1, gone;
    const auto folderA = a1.getFile().getSiblingFile ("recent-a"), folderB = a1.getFile().getSiblingFile ("recent-b");
    folderA.createDirectory();
    folderB.createDirectory();
    const auto same1 = folderA.getChildFile ("same.inflexion"), same2 = folderB.getChildFile ("same.inflexion");
    const auto missing = folderA.getChildFile ("missing.inflexion");
    same1.replaceWithText ("{}");
    same2.replaceWithText ("{}");
    // The list puts the file added last at its front, so they are added in reverse: same1 ends up
    // first, then same2, then the missing one.
    for (const auto& f : { missing, same2, same1 })
        impl.recentFiles.addFile (f);

    const auto fileMenu = bare.main->getMenuForIndex (0, "File");
    auto* recent = recentSubmenu (fileMenu);
    ASSERT_NE (recent, nullptr);
    std::vector<bool> enabled;
    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    juce::StringArray expected;
    // Only names that occur twice get their folder after a dash; the missing file's name is unique
    // and stands alone.
    expected.add ("same.inflexion" + dash + folderA.getFullPathName());
    expected.add ("same.inflexion" + dash + folderB.getFullPathName());
    expected.addArray (juce::StringArray { "missing.inflexion", "|", "Clear Recent Documents" });
    EXPECT_EQ (itemTexts (*recent, &enabled), expected);
    // Four flags for five texts, as the separator has none. The missing file stays listed but
    // cannot be chosen.
    EXPECT_EQ (enabled, (std::vector<bool> { true, true, false, true }));

    // The in-window menu names each by its file name alone.
    impl.rebuildMenus();
    const auto& rows = impl.menuModal->getCategory (0)->items;
    // Eight rows come before the recent files, then the three files, then the clear command: 8 + 3
    // + 1 = 12. A file's command id is recentBase plus its place in the list, so the rows and the
    // list must keep the same order.
    ASSERT_EQ (rows.size(), 12u);
    EXPECT_EQ (rows[8].name, "same.inflexion");
    EXPECT_EQ (rows[8].id, CommandIDs::recentBase);
    EXPECT_EQ (rows[9].name, "same.inflexion");
    EXPECT_EQ (rows[9].id, CommandIDs::recentBase + 1);
    EXPECT_EQ (rows[10].name, "missing.inflexion");
    EXPECT_FALSE (rows[10].enabled);
    EXPECT_EQ (rows[11].id, CommandIDs::clearRecentDocuments);

    impl.recentFiles.clear();
    impl.rebuildMenus();
    const auto& empty = impl.menuModal->getCategory (0)->items;
    // With nothing recent, one placeholder row takes the place of the files: 8 + 1 + 1 = 10. Its
    // id is 0, which JUCE's menus keep for "nothing chosen", so it stands for no command.
    ASSERT_EQ (empty.size(), 10u);
    EXPECT_EQ (empty[8].name, "No Recent Documents");
    EXPECT_EQ (empty[8].id, 0);
    EXPECT_FALSE (empty[8].enabled);
    EXPECT_FALSE (empty[9].enabled); // Clear Recent Documents, with nothing to clear
    // itemTexts appends, so the flags of the first menu have to go first.
    enabled.clear();
    const auto emptyMenu = bare.main->getMenuForIndex (0, "File");
    EXPECT_EQ (itemTexts (*recentSubmenu (emptyMenu), &enabled)[0], "No Recent Documents");
    EXPECT_EQ (enabled, (std::vector<bool> { false, false }));

    // While a dialog is open the submenu is greyed as a whole.
    impl.setBusy (true);
    // A menu takes the busy state when it is built, so it is asked for again after setBusy.
    const auto busyMenu = bare.main->getMenuForIndex (0, "File");
    for (juce::PopupMenu::MenuItemIterator it (busyMenu); it.next();)
    {
        if (it.getItem().text == "Recent Documents")
        {
            EXPECT_FALSE (it.getItem().isEnabled);
        }
    }
    impl.setBusy (false);
    folderA.deleteRecursively();
    folderB.deleteRecursively();
}

// Reads ticks and enabled states from freshly built menus, after the state behind them has been
// changed directly.
TEST (MainComponentMenus, MenuBarShowsTheCommandsState)
{
    Bare bare;
    auto& impl = bare.impl();
    // Tool 6 is Zoom, so of the tools only that row may carry the tick. The sidebar's row is
    // ticked as well, because the sidebar starts open.
    impl.setTool (6);
    EXPECT_EQ (itemTexts (bare.main->getMenuForIndex (2, "Workspace")),
               juce::StringArray ({ "Interact", "Inflexion", "Axis", "Edge", "Style Painter", "Pan", "Zoom [x]",
                                    "Rotate", "|", "Enter inflexion", "Leave inflexion", "Focus selection",
                                    "Reset view", "|", "Properties sidebar [x]" }));
    Theme::setMode (Theme::ThemeMode::dark);
    EXPECT_EQ (itemTexts (bare.main->getMenuForIndex (4, "Appearance")),
               juce::StringArray ({ "Light", "Dark [x]", "System" }));
    Theme::setMode (Theme::ThemeMode::light);
    std::vector<bool> enabled;
    EXPECT_EQ (itemTexts (bare.main->getMenuForIndex (1, "Edit"), &enabled),
               juce::StringArray ({ "Undo", "Redo", "|", "Delete selection" }));
    // A new document has nothing to undo, redo or delete. Three flags for four texts, since the
    // separator is skipped.
    EXPECT_EQ (enabled, (std::vector<bool> { false, false, false }));
    EXPECT_EQ (bare.main->getMenuBarNames(),
               juce::StringArray ({ "File", "Edit", "Workspace", "View", "Appearance", "Help" }));
}

// Three rules in turn: which dragged files are welcome, what a drop does, and that an axis in use
// cannot be deleted.
TEST (MainComponentFiles, DropsAndTheAxisRule)
{
    Bare bare;
    auto& impl = bare.impl();
    juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    // A named pipe with the right extension. Opening one for reading can block until a writer
    // appears, which would freeze the editor, so the name alone must not be enough to accept it.
    const auto fifo = folder.getFile().getChildFile ("x.inflexion");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto p = [&] (const char* name) { return folder.getFile().getChildFile (name).getFullPathName(); };
    struct Case
    {
        juce::StringArray files;
        bool interested;
    };
    // Exactly one file is accepted, with either spelling of the extension and in either case. Two
    // good files together are refused, and so is an empty list.
    const Case cases[] = {
        { { p ("a.inflexion") }, true }, // not there yet: the reader says so
        { { p ("B.INFLEXION") }, true },
        { { p ("c.inflextion") }, true },
        { { p ("a.inflexion"), p ("b.inflexion") }, false },
        { { p ("a.json") }, false },
        { { fifo.getFullPathName() }, false },
        { {}, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (bare.main->isInterestedInFileDrag (c.files), c.interested) << c.files.joinIntoString (" ");

    // A dropped document opens.
    Document source;
    source.addInflexion ({ 2.0, 0.0, 0.0 }, {}, 0.0);
    const auto dropped = folder.getFile().getChildFile ("dropped.inflexion");
    ASSERT_TRUE (source.save (dropped).wasOk());
    bare.main->filesDropped ({ dropped.getFullPathName() }, 10, 10);
    EXPECT_EQ (impl.document.file, dropped);
    EXPECT_EQ (impl.recentFiles.getFile (0), dropped);

    // An axis that carries an inflexion is not deleted; a warning says why.
    auto& document = impl.document;
    const auto axis = document.addAxis ({ 1.0, 0.0, 0.0 });
    const auto child = document.getWorkspaceNode().children.front();
    // From here on the child rides on the axis, which is what makes the deletion below refusable.
    ASSERT_TRUE (document.linkAxis (child, axis));
    document.select ({ Selection::Kind::axis, axis });
    // A refused deletion must not leave an empty step behind, or the user's next undo would appear
    // to do nothing.
    const auto undoDepth = document.undoStack.size();
    bare.main->getCommandManager().invokeDirectly (CommandIDs::deleteSelection, false);
    ASSERT_TRUE (pumpUntil ([] { return findShowing<juce::AlertWindow>() != nullptr; }, 5000));
    auto* box = findShowing<juce::AlertWindow>();
    EXPECT_EQ (box->getName(), "Kestrovane");
    // A single button: the box only informs and offers no way to delete anyway.
    EXPECT_EQ (box->getNumButtons(), 1);
    EXPECT_NE (document.findAxis (axis), nullptr);
    EXPECT_EQ (document.undoStack.size(), undoDepth);
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    pumpMessages (50);
}

// The question names what would be deleted, by its name when it has one and as "the selected edge"
// or "the selected axis" when it does not. Cancelling is tried for each kind before one deletion
// is carried through.
TEST (MainComponentDialogs, DeleteConfirmationWordsTheSelection)
{
    Bare bare;
    auto& impl = bare.impl();
    auto& document = impl.document;
    const auto named = document.addInflexion ({ 3.0, 0.0, 0.0 }, {}, 0.0);
    // A new inflexion is the selection, so the properties read and written here are its own.
    auto props = document.getSelectedProperties();
    props.name = "Harbour";
    document.setSelectedProperties (props);
    const auto other = document.addInflexion ({ -3.0, 0.0, 0.0 }, {}, 0.0);
    const auto edge = document.addEdge (named, other);
    const auto axis = document.addAxis ({ 0.0, 1.0, 0.0 });
    document.select ({ Selection::Kind::axis, axis });
    props = document.getSelectedProperties();
    // The axis has its name emptied, so that its prompt falls back to the wording without one.
    props.name = "";
    document.setSelectedProperties (props);

    struct Case
    {
        Selection selection;
        const char* prompt;
    };
    const Case cases[] = {
        { { Selection::Kind::inflexion, named },
          "Delete the inflexion \"Harbour\" and everything inside it? You can undo this." },
        { { Selection::Kind::edge, edge }, "Delete the selected edge? You can undo this." },
        { { Selection::Kind::axis, axis }, "Delete the selected axis? You can undo this." },
    };
    for (const auto& c : cases)
    {
        document.select (c.selection);
        impl.doneBar.trashButton.triggerClick();
        pumpMessages (30);
        EXPECT_EQ (impl.deletePrompt.getText(), juce::String (c.prompt));
        EXPECT_TRUE (impl.deleteModal->isVisible());
        EXPECT_TRUE (impl.busy);
        // Cancel, by Escape.
        impl.deleteModal->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        // Escape is handled inside keyPressed itself, so the result can be checked without pumping
        // messages.
        EXPECT_FALSE (impl.deleteModal->isVisible());
        EXPECT_FALSE (impl.busy);
    }
    // Three questions were asked and cancelled, the first about this very node, so it must still
    // be there.
    EXPECT_NE (document.findNode (named), nullptr);

    document.select ({ Selection::Kind::inflexion, named });
    impl.confirmDelete();
    impl.deleteButton->triggerClick();
    pumpMessages (30);
    EXPECT_EQ (document.findNode (named), nullptr);
    EXPECT_FALSE (impl.busy);
}

// Asks to quit with unsaved changes and dismisses the question in different ways. The callback may
// run only when the user has really answered, and then once.
TEST (MainComponentDialogs, TheGuardKeepsTheDocumentOnEveryDismissal)
{
    Bare bare;
    auto& impl = bare.impl();
    impl.document.addInflexion ({ 3.0, 0.0, 0.0 }, {}, 0.0);
    // Each request adds an amount of its own: 1 when it should go through, 100 for the second
    // request and 10 for the one whose window is gone. The final value of 1 thus shows which
    // callbacks ran.
    int quits = 0;

    // Cancelled by the program (as when another window takes over) and hidden: both count as Cancel.
    for (const auto how : { 0, 1 })
    {
        bare.main->requestQuit ([&] { ++quits; });
        ASSERT_TRUE (pumpUntil ([] { return findShowing<juce::AlertWindow>() != nullptr; }, 5000));
        auto* box = findShowing<juce::AlertWindow>();
        EXPECT_EQ (box->getName(), "Save this workspace?");
        EXPECT_EQ (box->getNumButtons(), 3);
        EXPECT_NE (findButton (*box, "Save"), nullptr);
        EXPECT_NE (findButton (*box, "Discard"), nullptr);
        // A second quit request while the question is open is dropped.
        bare.main->requestQuit ([&] { quits += 100; });
        if (how == 0)
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        else
            box->setVisible (false);
        pumpMessages (50);
        EXPECT_EQ (quits, 0);
        // The busy flag has to be cleared on these ways out too; while it is set, commands are
        // refused and the editor would stay blocked.
        EXPECT_FALSE (impl.busy);
        EXPECT_TRUE (impl.document.hasUnsavedChanges());
    }

    // Discard goes on.
    bare.main->requestQuit ([&] { ++quits; });
    ASSERT_TRUE (pumpUntil ([] { return findShowing<juce::AlertWindow>() != nullptr; }, 5000));
    findButton (*findShowing<juce::AlertWindow>(), "Discard")->triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return quits == 1; }, 5000));

    // The window gone while the question is open: its answer does nothing.
    bare.main->requestQuit ([&] { quits += 10; });
    ASSERT_TRUE (pumpUntil ([] { return findShowing<juce::AlertWindow>() != nullptr; }, 5000));
    auto* box = findShowing<juce::AlertWindow>();
    // The box is a window of its own and outlives the component. Its answer therefore arrives when
    // the component is gone, and must notice that before touching it or running the callback.
    bare.main.reset();
    findButton (*box, "Discard")->triggerClick();
    pumpMessages (100);
    EXPECT_EQ (quits, 1);
}

// Settings are saved when they change and not on destruction. Changing the page has already
// written the file, so destroying the component must leave both its text and its time alone.
TEST (MainComponentDialogs, NothingIsWrittenOnTheWayOut)
{
    auto bare = std::make_unique<Bare>();
    bare->impl().showPropertiesPage (1);
    const auto file = bare->settingsFile();
    const auto text = file.loadFileAsString();
    const auto modified = file.getLastModificationTime();
    ASSERT_TRUE (text.contains ("sidebarPage"));
    // Time enough for a second write to get a different modification time, even if it wrote the
    // same text.
    juce::Thread::sleep (20);
    // Only the component is destroyed. The Bare stays, because its destructor would delete the
    // folder and the file with it.
    bare->main.reset();
    EXPECT_EQ (file.loadFileAsString(), text);
    EXPECT_EQ (file.getLastModificationTime(), modified);
}

// The chips of the depth-path bar, as far as its viewport shows them, in the workspace view's coordinates.
std::vector<std::pair<juce::String, R>> visibleChips (WorkspaceView& view)
{
    std::vector<std::pair<juce::String, R>> chips;
    // A std::function and not a plain lambda with auto, so that the walk can call itself by name.
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c) {
        for (auto* child : c.getChildren())
        {
            if (!child->isVisible())
                continue;
            if (auto* token = dynamic_cast<BreadcrumbToken*> (child))
            {
                const auto* viewport = token->findParentComponentOfClass<juce::Viewport>();
                // Each chip is cut to the part its viewport shows, so one scrolled out of sight
                // gives an empty area and is left out. A chip is expected to lie inside a
                // juce::Viewport, as the pointer is used unchecked.
                const auto shown = view.getLocalArea (viewport, viewport->getLocalBounds());
                const auto area = view.getLocalArea (token, token->getLocalBounds()).getIntersection (shown);
                if (!area.isEmpty())
                    chips.emplace_back (token->getButtonText(), area);
            }
            walk (*child);
        }
    };
    walk (view);
    return chips;
}

// A chain of nested inflexions from the root, entered to the deepest; the last one named as given.
void enterChain (Document& document, int depth, const juce::String& lastName)
{
    // The depth counts the root. A depth of 6 adds five levels, "Level 1" to "Level 4" and then
    // lastName; a depth of 2 adds a single child that bears lastName.
    TreeBuilder tree { document };
    auto id = tree.root();
    for (int level = 1; level < depth; ++level)
        id =
            tree.addChild (id, { 0.0, 0.0, 0.0 }, 6.0, level == depth - 1 ? lastName : "Level " + juce::String (level));
    // A failure here returns from this helper only; the calling test is marked as failed but goes
    // on.
    ASSERT_TRUE (document.setWorkspace (id));
}

// Long paths must not run under the bars at either side. The sizes cover a 960 pixel window with
// the sidebar open and closed, the widest compact layout at 767, and the starting size.
TEST (MainComponentLayout, TheDepthPathBarStaysClearOfTheFloatingBars)
{
    struct Case
    {
        int width, height;
        bool sidebarOpen;
    };
    const Case cases[] = { { 960, 720, true }, { 960, 720, false }, { 767, 720, true }, { 1200, 800, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + (c.sidebarOpen ? " open" : ""));
        Bare bare (settingsWith ({ { "sidebarOpen", c.sidebarOpen ? "1" : "0" } }));
        auto& impl = bare.impl();
        bare.main->setSize (c.width, c.height);
        enterChain (impl.document, 6, "Level 5");
        // The component is told of the change by hand, and then given a moment to lay out the
        // path.
        impl.documentChanged();
        pumpMessages (20);

        const auto chips = visibleChips (impl.workspaceView);
        // Without this an empty path would pass, as the loop below would have nothing to check.
        ASSERT_GE (chips.size(), 2u);
        for (const auto& [label, area] : chips)
        {
            SCOPED_TRACE (label);
            // The chips' areas and the bars' bounds are both in the workspace view's coordinates,
            // so they can be compared directly.
            EXPECT_FALSE (area.intersects (impl.editBar.getBounds())) << area.toString();
            EXPECT_FALSE (area.intersects (impl.viewBar.getBounds())) << area.toString();
        }
    }
}

TEST (MainComponentLayout, TheCurrentLevelsNameUsesTheRoomThereIs)
{
    Bare bare;
    auto& impl = bare.impl();
    const juce::String name ("A current level whose name is wider than any other chip may be");
    enterChain (impl.document, 2, name);
    impl.documentChanged();
    pumpMessages (20);
    const auto chips = visibleChips (impl.workspaceView);
    // A depth of 2 gives two chips, the root and the current level, so there is plenty of room
    // left for the long name.
    ASSERT_EQ (chips.size(), 2u);
    // The width the chip needs: its text in the 13 point font plus 34 pixels beside it. The
    // comparison below allows one pixel for rounding.
    const auto natural = juce::GlyphArrangement::getStringWidthInt (juce::FontOptions (13.0f), name) + 34;
    EXPECT_GT (chips.back().second.getWidth(), 240);
    EXPECT_GE (chips.back().second.getWidth(), natural - 1) << "the whole name, as it fits";
}

// A click on a page button while commands are refused must change nothing, not even the button's
// own look.
TEST (MainComponentSidebar, ARefusedPageCommandLeavesItsToggleAsItWas)
{
    Bare bare;
    auto& impl = bare.impl();
    // Toggle state and lamp are read separately, because a click could flip one of them without
    // the other.
    const auto states = [&] {
        return std::array<bool, 4> { impl.dataPageButton->getToggleState(), impl.dataPageButton->isLedOn(),
                                     impl.stylePageButton->getToggleState(), impl.stylePageButton->isLedOn() };
    };
    const auto before = states();
    ASSERT_EQ (before, (std::array<bool, 4> { true, true, false, false }));
    // Every command is refused meanwhile, as while an update runs.
    impl.setBusy (true);
    // One button would switch the page and the other would close the sidebar, so both effects of a
    // page command are tried.
    for (auto* button : { impl.stylePageButton, impl.dataPageButton })
    {
        SCOPED_TRACE (button->getName());
        button->triggerClick();
        pumpMessages (50);
        EXPECT_EQ (states(), before);
        EXPECT_TRUE (impl.sidebarOpen);
        EXPECT_EQ (impl.propertiesPanel.getPage(), 0);
    }
    impl.setBusy (false);
    // The same click works once the editor is free again, which shows that the refusal came from
    // the busy state and not from the button.
    impl.stylePageButton->triggerClick();
    pumpMessages (50);
    EXPECT_EQ (states(), (std::array<bool, 4> { false, false, true, true }));
}

// The appearance wheel belongs to the in-window menu. If it kept its open state when the menu
// closed, it would lie over the menu the next time that opened.
TEST (MainComponentMenus, TheAppearanceWheelClosesWithItsMenu)
{
    Editor editor (false);
    auto& impl = editor.impl();
    auto& select = impl.themeSelect->getSelect();
    impl.editBar.menuButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return impl.appearanceButton->isShowing(); }, 5000));
    impl.appearanceButton->triggerClick();
    pumpMessages (20);
    ASSERT_TRUE (select.isOpenByClick());

    impl.editBar.menuButton.triggerClick(); // closes the menu
    pumpMessages (20);
    ASSERT_FALSE (impl.menuModal->isVisible());
    EXPECT_FALSE (select.isOpenByClick());

    impl.editBar.menuButton.triggerClick(); // and opens it again
    ASSERT_TRUE (pumpUntil ([&] { return impl.appearanceButton->isShowing(); }, 5000));
    EXPECT_FALSE (select.isOpenByClick());
    EXPECT_FALSE (impl.appearanceButton->isLedOn());
    // The wheel is given up to three seconds to go, whereas its open state had to be cleared at
    // once above.
    EXPECT_TRUE (pumpUntil ([&] { return !select.getWheel().isVisible(); }, 3000)) << "no wheel over the menu";
}

// The bar clear of the floating bars at the smallest window, the delete confirmation's buttons and the appearance
// wheel's caption, as the X server shows them, in both appearances.
TEST (MainComponentScreens, DepthPathDeleteButtonsAndAppearanceWheel)
{
    // The mode is set before the editor is built, so that the window starts in the appearance
    // under test.
    for (const auto mode : { Theme::ThemeMode::light, Theme::ThemeMode::dark })
    {
        Theme::setMode (mode);
        Editor editor;
        auto& impl = editor.impl();
        editor.window->setSize (960, 720);
        enterChain (impl.document, 6, "Level 5");
        // The new child is also the selection, which the delete confirmation further down needs as
        // its subject.
        ASSERT_FALSE (impl.document.addInflexion ({ 4.0, 0.0, 0.0 }, {}, 0.0).isEmpty());
        // The resize comes back from the window system later, and the path follows the document
        // later still, so both are awaited before any picture is taken.
        ASSERT_TRUE (pumpUntil (
            [&] {
                const auto chips = visibleChips (impl.workspaceView);
                return editor.main().getWidth() == 960 && !chips.empty() && chips.back().first == "Level 5";
            },
            5000));
        // The window's own surface follows the resize a few frames later.
        editor.main().repaint();
        pumpMessages (1000);
        // The ASSERT inside returns from the lambda only: a failed capture fails the test, but the
        // remaining pictures are still taken. No pixels are compared here.
        const auto shoot = [&] (const juce::String& name) {
            const auto screen = captureScreen (editor.window->getScreenBounds());
            ASSERT_TRUE (screen.isValid());
            saveScreenshot (screen, "app-" + name + "-" + appearanceName (mode) + ".png");
        };
        shoot ("depth-path-960x720");

        impl.confirmDelete();
        ASSERT_TRUE (pumpUntil ([&] { return impl.deleteModal->isShowing(); }, 5000));
        pumpMessages (200);
        shoot ("delete-confirmation");
        impl.deleteModal->onDismiss();
        pumpMessages (50);

        impl.editBar.menuButton.triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return impl.appearanceButton->isShowing(); }, 5000));
        impl.appearanceButton->triggerClick();
        pumpMessages (400);
        shoot ("appearance-wheel");
        // Closes the menu with the wheel still open and opens it again, so that the next picture
        // shows whether a wheel is left over.
        impl.editBar.menuButton.triggerClick();
        pumpMessages (50);
        impl.editBar.menuButton.triggerClick();
        pumpMessages (400);
        shoot ("appearance-menu-reopened");
        impl.editBar.menuButton.triggerClick();
        pumpMessages (50);
    }
    Theme::setMode (Theme::ThemeMode::light);
}

// At rest the editor keeps no display refresh and no input poll: the sidebar's slide ticks only while it
// slides, and the input wake watches only after frames.
TEST (MainComponentIdle, DisplayAndInputHooksOnlyWhileSomethingMoves)
{
    Editor editor;
    auto& impl = editor.impl();
    // Start-up draws frames and may move things, so the test first waits until both hooks are at
    // rest.
    EXPECT_TRUE (pumpUntil ([&] { return !impl.slide.isTicking() && !impl.inputWake.isWatching(); }, 5000));

    impl.showPropertiesPage (impl.propertiesPanel.getPage()); // closes the sidebar
    // Checked without pumping: the ticking has to begin with the call that starts the slide, as
    // nothing else would move it on.
    EXPECT_TRUE (impl.slide.isTicking());
    EXPECT_TRUE (pumpUntil ([&] { return !impl.slide.isSliding() && !impl.slide.isTicking(); }, 5000));
    EXPECT_FALSE (impl.propertiesPanel.isVisible()) << "the display ran the slide to its end";

    // A new frame: the wake watches for a moment after it, then stops.
    EXPECT_TRUE (pumpUntil ([&] { return !impl.inputWake.isWatching(); }, 5000));
    // An edit makes the workspace draw again, and it is the frame, not the edit itself, that sets
    // the input wake watching.
    ASSERT_FALSE (editor.document().addInflexion ({ 3.0, 0.0, 0.0 }, {}, 0.0).isEmpty());
    EXPECT_TRUE (pumpUntil ([&] { return impl.inputWake.isWatching(); }, 5000));
    EXPECT_TRUE (pumpUntil ([&] { return !impl.inputWake.isWatching(); }, 5000));
}

// The question on screen over the workspace, in both appearances: a desktop window of its own, never a child
// that the OpenGL surface would cover.
TEST (MainComponentDialogs, QuestionBoxShowsOverTheWorkspace)
{
    for (const auto mode : { Theme::ThemeMode::light, Theme::ThemeMode::dark })
    {
        Theme::setMode (mode);
        Editor editor;
        // Without an unsaved change the quit request would go straight through and no question
        // would appear.
        editor.document().addInflexion ({ 3.0, 0.0, 0.0 }, {}, 0.0);
        editor.main().requestQuit ([] {});
        ASSERT_TRUE (pumpUntil ([] { return findShowing<juce::AlertWindow>() != nullptr; }, 5000));
        auto* box = findShowing<juce::AlertWindow>();
        EXPECT_TRUE (box->isOnDesktop());
        EXPECT_EQ (box->getParentComponent(), nullptr);
        const auto boxArea = box->getScreenBounds();
        EXPECT_TRUE (editor.window->getScreenBounds().contains (boxArea));
        pumpMessages (400);

        // The screen read back from the X server: where the box is, its own fill, not the workspace under it.
        const auto screen = captureScreen (editor.window->getScreenBounds());
        ASSERT_TRUE (screen.isValid());
        // Moves the box's area from screen coordinates into those of the captured picture, whose
        // origin is the window's corner.
        const auto local = boxArea - editor.window->getScreenPosition();
        const auto boxFill = box->findColour (juce::AlertWindow::backgroundColourId);
        // Looks 8 pixels in from the top right corner, at the box's plain fill. The channels may
        // differ slightly from the exact colour.
        EXPECT_LE (colourDistance (screen.getPixelAt (local.getRight() - 8, local.getY() + 8), boxFill), 8);
        // If the fill were close to the workspace's background, the check above would also pass
        // with the box hidden.
        EXPECT_GT (colourDistance (boxFill, Theme::background()), 8);
        saveScreenshot (screen, "app-question-box-" + appearanceName (mode) + ".png");
        findButton (*box, "Cancel")->triggerClick();
        pumpMessages (50);
    }
    Theme::setMode (Theme::ThemeMode::light);
}

// A save that fails says which step failed, in that step's sentence alone, in the warning box read back from the
// screen in both appearances; the document stays unsaved.
TEST (MainComponentDialogs, AFailedSaveGivesItsSentenceInTheWarningBox)
{
    juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    for (const auto mode : { Theme::ThemeMode::light, Theme::ThemeMode::dark })
    {
        Theme::setMode (mode);
        Editor editor;
        auto& document = editor.document();
        // Gives the document a file, so that the save below goes to it without opening a chooser.
        // On the second pass it replaces the file left by the first.
        ASSERT_TRUE (document.save (folder.getFile().getChildFile ("full.inflexion")).wasOk());
        document.addInflexion ({ 3.0, 0.0, 0.0 }, {}, 0.0);
        // A disk with no room left from the first byte.
        fileAccessSeam().write = [] (int, const char*, size_t) -> long {
            // Fails as the system's write() does, with -1 returned and the reason in errno.
            errno = ENOSPC;
            return -1;
        };
        editor.impl().saveDocument (false, {});
        // Put back at once, as the seam is shared and a later write would fail too. This relies on
        // the save having reached its write before saveDocument returns.
        fileAccessSeam() = {};
        ASSERT_TRUE (pumpUntil ([] { return findShowing<juce::AlertWindow>() != nullptr; }, 5000));
        auto* box = findShowing<juce::AlertWindow>();
        EXPECT_EQ (box->getName(), "Kestrovane");
        // The description joins the box's title and its message, so the comparison shows that the
        // one sentence stands there with nothing added.
        EXPECT_EQ (box->getDescription(), "Kestrovane. Could not write the document.");
        EXPECT_TRUE (document.hasUnsavedChanges());
        pumpMessages (400);
        const auto screen = captureScreen (box->getScreenBounds());
        ASSERT_TRUE (screen.isValid());
        saveScreenshot (screen, "app-save-failure-box-" + appearanceName (mode) + ".png");
        findButton (*box, "OK")->triggerClick();
        pumpMessages (50);
    }
    Theme::setMode (Theme::ThemeMode::light);
    folder.getFile().deleteRecursively();
}

// A document opened from a version 1 file whose touching children no copy can hold, saved with ctrl + S typed into
// the window: the warning box says what to do, read back from the screen in both appearances, and the file on disk
// keeps its bytes.
TEST (MainComponentDialogs, AVersionOneDocumentThatCannotReopenKeepsItsFileAndSaysWhy)
{
    juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto file = folder.getFile().getChildFile ("off-line-towards-a-free-sibling.inflexion");
    for (const auto mode : { Theme::ThemeMode::light, Theme::ThemeMode::dark })
    {
        Theme::setMode (mode);
        // Each appearance starts from a fresh copy, so a save that went through by mistake could
        // spoil neither the test data nor the next pass.
        ASSERT_TRUE (juce::File (KESTROVANE_VERSION_ONE_FILES).getChildFile (file.getFileName()).copyFileTo (file));
        juce::MemoryBlock before;
        ASSERT_TRUE (file.loadFileAsData (before));
        Editor editor;
        auto& document = editor.document();
        editor.main().openDocument (file);
        ASSERT_TRUE (pumpUntil ([&] { return document.file == file; }, 5000));
        // Gives the document an unsaved change, so that there is something to save and the title's
        // mark can be checked afterwards.
        ASSERT_FALSE (document.addInflexion ({ 6.0, 6.0, 0.0 }, {}, 0.0).isEmpty());

        // xdotool's keys go to the window that has the focus, so this one must have it first.
        ASSERT_TRUE (focusWindow (*editor.window));
        typeKeys ("ctrl+s");
        ASSERT_TRUE (pumpUntil ([] { return findShowing<juce::AlertWindow>() != nullptr; }, 5000));
        auto* box = findShowing<juce::AlertWindow>();
        EXPECT_EQ (box->getName(), "Kestrovane");
        EXPECT_EQ (box->getDescription(), "Kestrovane. Inflexions that touch in this older document would overlap "
                                          "when reopened; move them apart and save again.");
        EXPECT_TRUE (document.hasUnsavedChanges());
        juce::MemoryBlock after;
        ASSERT_TRUE (file.loadFileAsData (after));
        // Compared byte by byte: a refused save must not even rewrite the same content in another
        // form.
        EXPECT_EQ (after, before);
        EXPECT_TRUE (editor.window->getName().contains (" * "));
        pumpMessages (400);
        const auto screen = captureScreen (box->getScreenBounds());
        ASSERT_TRUE (screen.isValid());
        saveScreenshot (screen, "app-version-one-save-refused-" + appearanceName (mode) + ".png");
        findButton (*box, "OK")->triggerClick();
        pumpMessages (50);
        EXPECT_EQ (findShowing<juce::AlertWindow>(), nullptr);
        file.deleteFile();
    }
    Theme::setMode (Theme::ThemeMode::light);
    folder.getFile().deleteRecursively();
}

// JUCE's own file chooser, a desktop window without a look-and-feel of its own, in the editor's appearance: its
// pixels read back from the screen are light in the light appearance and dark in the dark one.
TEST (MainComponentDialogs, TheFileChooserTakesTheAppearance)
{
    for (const auto mode : { Theme::ThemeMode::light, Theme::ThemeMode::dark })
    {
        Theme::setMode (mode);
        Editor editor;
        editor.impl().chooseAndOpen();
        ASSERT_TRUE (pumpUntil ([] { return findShowing<juce::FileChooserDialogBox>() != nullptr; }, 5000));
        auto* box = findShowing<juce::FileChooserDialogBox>();
        pumpMessages (400);
        const auto screen = captureScreen (box->getScreenBounds());
        ASSERT_TRUE (screen.isValid());
        double brightness = 0.0;
        for (int y = 0; y < screen.getHeight(); y += 4)
            for (int x = 0; x < screen.getWidth(); x += 4)
                brightness += screen.getPixelAt (x, y).getPerceivedBrightness();
        // Divides by the number of pixels sampled, one in four each way and rounded up: a height
        // of 10 samples rows 0, 4 and 8, and (10 + 3) / 4 is 3.
        brightness /= (double) ((screen.getHeight() + 3) / 4) * (double) ((screen.getWidth() + 3) / 4);
        // The mean lies between 0 and 1. The gap between the two limits makes a half-coloured
        // dialog fail in both appearances.
        if (mode == Theme::ThemeMode::dark)
        {
            EXPECT_LT (brightness, 0.35);
        }
        else
        {
            EXPECT_GT (brightness, 0.65);
        }
        saveScreenshot (screen, "app-file-chooser-" + appearanceName (mode) + ".png");
        findButton (*box, "Cancel")->triggerClick();
        pumpMessages (50);
    }
    Theme::setMode (Theme::ThemeMode::light);
}
// The relative luminance of WCAG, from 0 for black to 1 for white. Each channel is first turned
// from its sRGB value into linear light, then weighted, green the most. Alpha is ignored.
double relativeLuminance (juce::Colour c)
{
    const auto channel = [] (float v) { return v <= 0.03928f ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel (c.getFloatRed()) + 0.7152 * channel (c.getFloatGreen()) +
           0.0722 * channel (c.getFloatBlue());
}

// The contrast ratio of WCAG, the same whichever colour comes first. It runs from 1 for equal
// luminance to 21 for black on white: (1 + 0.05) / (0 + 0.05).
double contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto la = relativeLuminance (a), lb = relativeLuminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

// How a text reads in an area of a screenshot: its background is the area's commonest colour, its ink the pixel
// farthest from that; the ink of a glyph's stem is drawn whole, only its edges are blended.
double textContrast (const juce::Image& screen, juce::Rectangle<int> area)
{
    // Cut to the picture, so that a control reaching past the edge adds no pixels that were not
    // captured.
    area = area.getIntersection (screen.getBounds());
    std::map<juce::uint32, int> counts;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[screen.getPixelAt (x, y).getARGB()];
    // An area wholly outside the picture gives 0, less than the 1 of a blank area, so a caller's
    // lower limit catches both.
    if (counts.empty())
        return 0.0;
    const auto background =
        juce::Colour (std::max_element (counts.begin(), counts.end(), [] (const auto& a, const auto& b) {
                          return a.second < b.second;
                      })->first);
    // Equal colours have a ratio of 1, so an area of a single colour gives exactly that.
    auto best = 1.0;
    for (const auto& entry : counts)
        best = std::max (best, contrastRatio (juce::Colour (entry.first), background));
    return best;
}

// The desktop windows showing beside the editor's own: its popup menus.
std::vector<juce::Component*> popupWindows (juce::Component& mainWindow)
{
    // Tooltips are left out, since one may appear at any moment and would be taken for a menu.
    std::vector<juce::Component*> found;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i);
            c != &mainWindow && c->isShowing() && dynamic_cast<juce::TooltipWindow*> (c) == nullptr)
            found.push_back (c);
    return found;
}

// How far two areas of an image are apart, pixel by pixel: the mean difference of their channels, 0 to 255.
double areaDifference (const juce::Image& image, juce::Rectangle<int> a, juce::Rectangle<int> b)
{
    // Walks the width and height of the first area only, so the second should be of the same size.
    // The two are matched from their top left corners.
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (a.getX() + x, a.getY() + y);
            const auto q = image.getPixelAt (b.getX() + x, b.getY() + y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) +
                   std::abs (p.getBlue() - q.getBlue());
        }
    // Three channels for each pixel. The lower limit of 1 keeps an empty area from dividing by
    // zero and gives 0 for it.
    return sum / (3.0 * juce::jmax (1, a.getWidth() * a.getHeight()));
}

// The menu bar's Appearance menu, as the X server shows it: the row of the current mode carries a mark before
// its text that the other rows do not, though every row has the same icon. The in-window menu's appearance
// wheel names the current mode, and follows a change made from the menu bar.
TEST (MainComponentMenus, TheAppearanceMenusShowTheCurrentMode)
{
    for (const auto mode : { Theme::ThemeMode::light, Theme::ThemeMode::dark })
    {
        Theme::setMode (mode);
        SCOPED_TRACE (appearanceName (mode));
        Editor editor;
        // Moves the pointer away, so that it does not rest on a row and highlight it, which would
        // upset the comparison of rows.
        runWhilePumping ({ "xdotool", "mousemove", "0", "0" });
        editor.impl().menuBar.showMenu (4);
        ASSERT_TRUE (pumpUntil ([&] { return popupWindows (*editor.window).size() == 1; }, 5000));
        auto* popup = popupWindows (*editor.window).front();
        std::vector<juce::Component*> rows;
        // Leaves out anything too thin to be a row of text.
        for (auto* child : popup->getChildren())
            if (child->isVisible() && child->getHeight() > 10)
                rows.push_back (child);
        // The order of the children is not relied on: sorted from top to bottom, index 0 is Light,
        // 1 Dark and 2 System.
        std::sort (rows.begin(), rows.end(), [] (auto* a, auto* b) { return a->getY() < b->getY(); });
        ASSERT_EQ (rows.size(), 3u);
        pumpMessages (400);
        const auto screen = captureScreen (popup->getScreenBounds());
        ASSERT_TRUE (screen.isValid());
        saveScreenshot (screen, "app-appearance-menu-bar-" + appearanceName (mode) + ".png");

        // Before the text, as wide as a row is high: where the icon or a mark goes.
        const auto lead = [&] (int row) {
            // Cuts a square from the row's left end: a row 24 high gives its first 24 pixels. The
            // rows are children of the popup, so their bounds fit the popup's picture as they are.
            const auto r = rows[(size_t) row]->getBounds();
            return r.withWidth (r.getHeight());
        };
        const auto current = mode == Theme::ThemeMode::dark ? 1 : 0;
        for (int row = 0; row < 3; ++row)
        {
            if (row == current)
                continue;
            SCOPED_TRACE (row);
            EXPECT_GT (areaDifference (screen, lead (current), lead (row)), 2.0) << "the current mode is marked";
            // The three row numbers add up to 3, so 3 - current - row is the remaining one: with 0
            // current, row 1 is compared with row 2 and row 2 with row 1.
            EXPECT_LT (areaDifference (screen, lead (row), lead (3 - current - row)), 0.5) << "the others alike";
        }
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (50);

        auto& impl = editor.impl();
        impl.editBar.menuButton.triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return impl.appearanceButton->isShowing(); }, 5000));
        impl.appearanceButton->triggerClick();
        auto& wheel = impl.themeSelect->getSelect().getWheel();
        ASSERT_TRUE (pumpUntil ([&] { return wheel.isVisible(); }, 3000));
        EXPECT_EQ (wheel.getCaption(), mode == Theme::ThemeMode::dark ? "Dark" : "Light");
        // The menu and its wheel are drawn through the workspace's frames: the picture once two grabs agree.
        juce::Image shot;
        // The first pass has no earlier picture and cannot agree, so at least two are taken. Every
        // second pixel each way is compared. If they do not settle within eight seconds, the last
        // picture is saved all the same.
        pumpUntil (
            [&] {
                pumpMessages (300);
                auto now = captureScreen (editor.window->getScreenBounds());
                auto same = shot.isValid() && now.isValid() && shot.getBounds() == now.getBounds();
                for (int y = 0; same && y < now.getHeight(); y += 2)
                    for (int x = 0; same && x < now.getWidth(); x += 2)
                        same = now.getPixelAt (x, y) == shot.getPixelAt (x, y);
                shot = now;
                return same;
            },
            8000);
        saveScreenshot (shot, "app-appearance-in-window-" + appearanceName (mode) + ".png");
        // Goes through the command, as the menu bar does, while the wheel is showing, so the
        // caption has to follow a change the wheel did not make.
        impl.commandManager.invokeDirectly (CommandIDs::systemAppearance, false);
        EXPECT_TRUE (pumpUntil ([&] { return wheel.getCaption() == "System"; }, 3000)) << wheel.getCaption();
        // Back to light, as the other tests keep the saved appearance.
        impl.commandManager.invokeDirectly (CommandIDs::lightAppearance, false);
        impl.editBar.menuButton.triggerClick();
        pumpMessages (50);
    }
    Theme::setMode (Theme::ThemeMode::light);
}

// Every text of JUCE's own file dialog, as the X server shows it, in both appearances: the title, the path, every
// column of the file list on the selected row and the others, the name box and its label, the buttons.
TEST (MainComponentDialogs, EveryTextOfTheFileChooserReads)
{
    juce::TemporaryFile folderFile;
    // Creating the folder inside it also creates this one, as JUCE makes the missing parents.
    const auto folder = folderFile.getFile();
    // Listed by name, so the folder comes last.
    ASSERT_TRUE (folder.getChildFile ("Zulu folder").createDirectory());
    for (const auto* name : { "Alpha.inflexion", "Bravo.inflexion", "Charlie.inflexion" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("{\"version\": 3}"));

    for (const auto mode : { Theme::ThemeMode::light, Theme::ThemeMode::dark })
    {
        Theme::setMode (mode);
        SCOPED_TRACE (appearanceName (mode));
        Editor editor;
        // Opens on Bravo, so that row is the selected one and the name box has a text to measure.
        editor.impl().choose (true, "Save workspace", folder.getChildFile ("Bravo.inflexion"), [] (juce::File) {});
        ASSERT_TRUE (pumpUntil ([] { return findShowing<juce::FileChooserDialogBox>() != nullptr; }, 5000));
        auto* box = findShowing<juce::FileChooserDialogBox>();
        juce::FileListComponent* list = nullptr;
        std::function<void (juce::Component&)> findList = [&] (juce::Component& c) {
            for (auto* child : c.getChildren())
            {
                if (auto* l = dynamic_cast<juce::FileListComponent*> (child))
                    list = l;
                findList (*child);
            }
        };
        findList (*box);
        ASSERT_NE (list, nullptr);
        // JUCE reads the folder on a background thread, so the rows and the selection arrive some
        // time after the dialog does.
        ASSERT_TRUE (pumpUntil (
            [&] { return list->getListBoxModel()->getNumRows() == 4 && list->getNumSelectedFiles() == 1; }, 5000));
        pumpMessages (400);
        const auto screen = captureScreen (box->getScreenBounds());
        ASSERT_TRUE (screen.isValid());
        saveScreenshot (screen, "app-file-chooser-texts-" + appearanceName (mode) + ".png");
        // Turns a component's own coordinates into the dialog's, which are also the picture's, as
        // exactly the dialog was captured.
        const auto inScreen = [&] (juce::Component& c, juce::Rectangle<int> local) {
            return box->getLocalArea (&c, local);
        };

        std::vector<std::pair<juce::String, juce::Rectangle<int>>> texts;
        for (int row = 0; row < list->getListBoxModel()->getNumRows(); ++row)
        {
            const auto r = list->getRowPosition (row, true);
            const auto file = list->isRowSelected (row) ? juce::String ("selected ") : juce::String();
            const auto w = r.getWidth();
            // Follows the way JUCE draws a row: the name from 32 pixels in, the size from 70
            // percent of the width and the date from 80 percent. A row 500 wide has its size at
            // 350 and its date at 400.
            const auto sizeX = juce::roundToInt ((float) w * 0.7f), dateX = juce::roundToInt ((float) w * 0.8f);
            texts.push_back ({ file + "row " + juce::String (row) + " name",
                               inScreen (*list, r.withX (r.getX() + 32).withRight (r.getX() + sizeX)) });
            if (row == 3)
                continue; // the folder has no size or date
            texts.push_back ({ file + "row " + juce::String (row) + " size",
                               inScreen (*list, r.withX (r.getX() + sizeX).withRight (r.getX() + dateX - 8)) });
            texts.push_back ({ file + "row " + juce::String (row) + " date",
                               inScreen (*list, r.withX (r.getX() + dateX).withRight (r.getRight() - 8)) });
        }
        std::function<void (juce::Component&)> collect = [&] (juce::Component& c) {
            for (auto* child : c.getChildren())
            {
                // Gathers the areas of the dialog's controls. A control that is recognised is not
                // searched further, so the label inside the path's combo box is not counted a
                // second time; anything else is searched for controls within it.
                if (!child->isShowing())
                    continue;
                if (auto* button = dynamic_cast<juce::TextButton*> (child))
                    texts.push_back ({ "button " + button->getButtonText(),
                                       inScreen (*button, button->getLocalBounds().reduced (3)) });
                else if (auto* label = dynamic_cast<juce::Label*> (child);
                         label != nullptr && label->getText().isNotEmpty())
                    texts.push_back ({ "label " + label->getText(), inScreen (*label, label->getLocalBounds()) });
                else if (auto* editorBox = dynamic_cast<juce::TextEditor*> (child))
                    texts.push_back (
                        { "name box",
                          inScreen (*editorBox, editorBox->getTextBounds ({ 0, editorBox->getTotalNumChars() })
                                                    .getBounds()
                                                    .expanded (1)) });
                else if (auto* combo = dynamic_cast<juce::ComboBox*> (child))
                    texts.push_back ({ "path", inScreen (*combo, combo->getLocalBounds().reduced (3)) });
                else
                    collect (*child);
            }
        };
        collect (*box);
        auto* content = box->getContentComponent();
        ASSERT_NE (content, nullptr);
        // The title is drawn on the content component and has no label of its own, so the strip at
        // the top is measured instead.
        texts.push_back ({ "title", inScreen (*content, content->getLocalBounds().withHeight (30).reduced (4, 2)) });

        for (const auto& [name, area] : texts)
        {
            SCOPED_TRACE (name);
            const auto ratio = textContrast (screen, area);
            // Two limits, so that a failure says what is wrong: a blank area gives about 1 and
            // misses the first, while faint text passes it and misses the 4.5 that WCAG asks of
            // normal text.
            EXPECT_GT (ratio, 1.5) << "no text found in " << area.toString();
            EXPECT_GE (ratio, 4.5) << area.toString();
        }
        findButton (*box, "Cancel")->triggerClick();
        pumpMessages (50);
    }
    Theme::setMode (Theme::ThemeMode::light);
}
} // namespace
} // namespace kestrovane::testing
