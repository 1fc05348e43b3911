/*
 * Pins down the command table as plain data: names, descriptions, keys and order, then which
 * commands are active or ticked in each state, then what the two kinds of menu list. The expected
 * values are written out by hand here and compared with what the application's functions return.
 * Editor states are built from one default context by changing a few fields, and their expected
 * sets from the default sets by adding or removing ids. A new command therefore needs a row here,
 * and usually a place in the state sets and the menu lists.
 */
#include "app/Commands.h"

#include <gtest/gtest.h>

#include <set>

namespace kestrovane
{
namespace
{
struct Row
{
    // Written as a number, not as a CommandIDs name, so that renumbering a command shows up as a
    // failure.
    int id;
    const char* name;
    const char* description;
    // An empty string stands for a command without a key.
    const char* key; // as menus and tooltips show it
};

// The command table as the user meets it: names, descriptions and keys.
const Row rows[] = {
    { 8192, "New workspace", "Create an empty workspace", "ctrl + N" },
    { 8193, "Open...", "Open an inflexion as the workspace", "ctrl + O" },
    { 8194, "Save", "Save the entire workspace", "ctrl + S" },
    { 8195, "Save as...", "Save the workspace to another file", "ctrl + shift + S" },
    { 8196, "Import inflexion...", "Import at the last valid placement point", "ctrl + shift + I" },
    { 8197, "Export inflexion...", "Export the selected or entered inflexion", "ctrl + shift + E" },
    { 8198, "Undo", "Undo the last edit", "ctrl + Z" },
    { 8199, "Redo", "Redo the last edit", "ctrl + shift + Z" },
    { 8200, "Delete selection", "Delete the selected object and its contents", "ctrl + backspace" },
    { 8201, "Interact",
      "Select and drag widgets; drag empty space to rotate, Cmd/Ctrl to zoom, Shift to pan; double-click to enter "
      "(Esc in workspace)",
      "Q" },
    { 8202, "Inflexion", "Place an inflexion using the current snap settings", "ctrl + 1" },
    { 8203, "Axis", "Draw a polarity through the entered inflexion", "ctrl + 2" },
    { 8204, "Edge", "Connect two inflexions in this workspace with a styled edge", "ctrl + 3" },
    { 8205, "Style Painter", "Pick up a colour and line style, then paint it onto other elements", "P" },
    { 8206, "Enter inflexion", "Enter the selected inflexion", "ctrl + return" },
    { 8207, "Leave inflexion", "Return to the containing inflexion", "ctrl + cursor up" },
    { 8208, "Focus selection", "Centre the selection without changing zoom", "F" },
    { 8209, "Reset view", "Reset orbit, pan and zoom to this inflexion", "H" },
    { 8210, "Properties sidebar", "Show or hide selected-object properties", "\\" },
    { 8211, "Data Properties", "Show the data page: name, description, linked elements and axis position", "alt + D" },
    { 8212, "Style Properties", "Show the style page: colour, line style and the crayon palette", "alt + S" },
    { 8213, "Snap to Axis", "Snap placement continuously along nearby axes, from -1 to 1 with 0 at the centre", "" },
    { 8214, "Edge labels", "Show each edge's name beside its span in the entered workspace", "" },
    { 8215, "Axis labels", "Show each axis's name and sign its ends + and -", "" },
    { 8216, "Light", "Use the light appearance", "ctrl + alt + 1" },
    { 8217, "Dark", "Use the dark appearance", "ctrl + alt + 2" },
    { 8218, "System", "Follow the system appearance", "ctrl + alt + 3" },
    { 8219, "Check for updates...", "Check Kestrovane's configured release feed", "ctrl + shift + U" },
    { 8220, "Pan", "Left-drag to pan; Shift + wheel pans in any tool", "W" },
    { 8221, "Zoom", "Left-drag to zoom; Cmd or Ctrl + wheel zooms in any tool", "R" },
    { 8222, "Rotate", "Left-drag to rotate; unmodified wheel rotates in any tool", "E" },
    { 8223, "Workspace controls", "Show navigation and editing controls", "ctrl + /" },
    { 8224, "Clear Recent Documents", "Clear the recent document list without deleting any files", "" },
    { 8225, "File Menu", "Open the File menu", "alt + F" },
    { 8226, "Edit Menu", "Open the Edit menu", "alt + T" },
    { 8227, "View Menu", "Open the View menu", "alt + V" },
    { 8228, "Workspace Menu", "Open the Workspace menu", "alt + W" },
    { 8229, "Help Menu", "Open the Help menu", "alt + H" },
};

TEST (CommandTable, IdsNamesDescriptionsAndKeys)
{
    // The loop indexes both tables by the same number, so unequal sizes have to end the test here.
    // The order of the commands is therefore part of what is checked.
    ASSERT_EQ (commandTable().size(), std::size (rows));
    for (size_t i = 0; i < std::size (rows); ++i)
    {
        const auto& row = rows[i];
        SCOPED_TRACE (row.name);
        const auto& command = commandTable()[i];
        EXPECT_EQ (command.id, row.id);
        EXPECT_EQ (juce::String (command.name), juce::String (row.name));
        EXPECT_EQ (juce::String (command.description), juce::String (row.description));
        EXPECT_EQ (keyTextFor (row.id), juce::String (row.key));
        // Compares addresses: the lookup must return the table's own entry and not a copy, which
        // also means that commandTable has to hand out the same table on each call.
        EXPECT_EQ (findCommand (row.id), &command);
    }
    // The numbers just below and just above the range 8192 to 8229, where the lookup must give
    // null.
    EXPECT_EQ (findCommand (8191), nullptr);
    EXPECT_EQ (findCommand (8230), nullptr);
}

TEST (CommandTable, NoTwoCommandsShareAKey)
{
    std::set<juce::String> keys;
    for (const auto& command : commandTable())
    {
        // Commands without a default key are passed over; otherwise they would all seem to share
        // the empty one.
        if (const auto key = defaultKeyFor (command.id))
        {
            // insert reports false when the text is already in the set, so the failure names the
            // second command that uses the key.
            EXPECT_TRUE (keys.insert (key->getTextDescription()).second) << command.name;
        }
    }
}

TEST (CommandTable, LetterKeysMatchWhateverCaseTheWindowSystemReports)
{
    const auto key = *defaultKeyFor (CommandIDs::interactTool);
    // JUCE ignores case when it compares letter key codes, and a text character of 0 matches
    // whatever the other press carries. Modifiers must agree exactly, which is why the press with
    // Shift is a different one.
    EXPECT_EQ (key, juce::KeyPress ('Q', 0, 0));
    EXPECT_EQ (key, juce::KeyPress ('q', 0, 'q'));
    EXPECT_FALSE (key == juce::KeyPress ('q', juce::ModifierKeys::shiftModifier, 'Q'));
}

// A named state of the editor, with the commands that are inactive and those that are ticked in it.
struct StateCase
{
    const char* name;
    CommandContext context;
    // Both sets are complete: a command missing from this one must be active, and one missing from
    // the next must be unticked.
    std::set<int> inactive;
    std::set<int> ticked;
};

CommandContext fresh()
{
    return {}; // nothing selected, root workspace, Interact, sidebar open on the data page, snapping, system
}

// Each call changes a new default context, so no case carries over a setting from another. The
// lambda is a template parameter because the cases pass generic ones that take the context by
// reference.
template <typename Change> CommandContext with (Change change)
{
    auto c = fresh();
    change (c);
    return c;
}

using namespace CommandIDs;
// Fresh: no undo, no redo, nothing to delete or enter, at the root, no recent documents.
const std::set<int> freshInactive { undo, redo, deleteSelection, enterInflexion, leaveInflexion, clearRecentDocuments };
// The data page has its tick because the sidebar is open on page 0; closing the sidebar takes away
// both that tick and the sidebar's own.
const std::set<int> freshTicked { interactTool, propertiesSidebar, dataProperties, snapToAxis, systemAppearance };

// Works on its own copy, so the shared sets stay as they are. Removing an id that isn't in the set
// does nothing, so a needless id in a case goes unnoticed.
std::set<int> minus (std::set<int> s, std::initializer_list<int> ids)
{
    for (auto id : ids)
        s.erase (id);
    return s;
}

// The counterpart of minus, also on a copy; an id that is already there is not added twice.
std::set<int> plus (std::set<int> s, std::initializer_list<int> ids)
{
    s.insert (ids);
    return s;
}

// Taken from the table itself, so a new command is expected to be inactive in the blocking states
// without a change here.
std::set<int> allCommands()
{
    std::set<int> s;
    for (const auto& command : commandTable())
        s.insert (command.id);
    return s;
}

TEST (CommandTable, EnabledAndTickedInEveryState)
{
    using Kind = Selection::Kind;
    const StateCase cases[] = {
        { "fresh", fresh(), freshInactive, freshTicked },
        { "child inflexion selected", with ([] (auto& c) { c.selectionKind = Kind::inflexion; }),
          minus (freshInactive, { deleteSelection, enterInflexion }), freshTicked },
        { "workspace node selected", with ([] (auto& c) {
              // The kind alone would allow deleting and entering, as in the case before; the
              // workspace flag takes both away again.
              c.selectionKind = Kind::inflexion;
              c.selectionIsWorkspace = true;
          }),
          freshInactive, freshTicked },
        { "axis selected", with ([] (auto& c) { c.selectionKind = Kind::axis; }),
          plus (minus (freshInactive, { deleteSelection }), { exportInflexion }), freshTicked },
        { "edge selected", with ([] (auto& c) { c.selectionKind = Kind::edge; }),
          plus (minus (freshInactive, { deleteSelection }), { exportInflexion }), freshTicked },
        { "inside a child", with ([] (auto& c) { c.atRoot = false; }), minus (freshInactive, { leaveInflexion }),
          freshTicked },
        { "undo and redo", with ([] (auto& c) { c.canUndo = c.canRedo = true; }), minus (freshInactive, { undo, redo }),
          freshTicked },
        { "recent documents", with ([] (auto& c) { c.hasRecent = true; }),
          minus (freshInactive, { clearRecentDocuments }), freshTicked },
        { "sidebar closed", with ([] (auto& c) { c.sidebarOpen = false; }), freshInactive,
          minus (freshTicked, { propertiesSidebar, dataProperties }) },
        { "style page", with ([] (auto& c) { c.page = 1; }), freshInactive,
          plus (minus (freshTicked, { dataProperties }), { styleProperties }) },
        { "style page, sidebar closed", with ([] (auto& c) {
              // A page is ticked only while the sidebar shows it. Page 1 is chosen here but
              // hidden, so neither page command has a tick.
              c.page = 1;
              c.sidebarOpen = false;
          }),
          freshInactive, minus (freshTicked, { propertiesSidebar, dataProperties }) },
        { "no snapping, both labels", with ([] (auto& c) {
              // Three independent toggles changed at once: each must move its own tick and leave
              // the active commands alone.
              c.snapToAxis = false;
              c.edgeLabels = c.axisLabels = true;
          }),
          freshInactive, plus (minus (freshTicked, { snapToAxis }), { edgeLabels, axisLabels }) },
        { "light", with ([] (auto& c) { c.themeMode = 0; }), freshInactive,
          plus (minus (freshTicked, { systemAppearance }), { lightAppearance }) },
        { "dark", with ([] (auto& c) { c.themeMode = 1; }), freshInactive,
          plus (minus (freshTicked, { systemAppearance }), { darkAppearance }) },
        { "a dialog open", with ([] (auto& c) {
              // Undo and the recent list are made available on purpose, to show that an open
              // dialog overrides them. Ticks describe the settings and so stay as they were.
              c.busy = true;
              c.canUndo = c.hasRecent = true;
          }),
          allCommands(), freshTicked },
        { "an update running", with ([] (auto& c) { c.updaterBusy = true; }), allCommands(), freshTicked },
    };

    // Indexed by the context's tool number, which is not the order of the command ids: number 3 is
    // the edge tool, while number 5 is pan, far down the table.
    const int tools[] = { interactTool,     inflexionTool, axisTool, edgeTool,
                          stylePainterTool, panTool,       zoomTool, rotateTool };
    std::vector<StateCase> all (std::begin (cases), std::end (cases));
    // Starts at 1 because the default context already has tool 0. Each other tool moves the one
    // tick and changes nothing about which commands are active.
    for (int t = 1; t < 8; ++t)
        all.push_back ({ "another tool", with ([t] (auto& c) { c.tool = t; }), freshInactive,
                         plus (minus (freshTicked, { interactTool }), { tools[t] }) });

    for (const auto& c : all)
        for (const auto& command : commandTable())
        {
            // Both names are in the trace because the loops cover each pairing, 23 states by 38
            // commands, and a bare true or false would not say which one failed.
            SCOPED_TRACE (juce::String (c.name) + ": " + command.name);
            const auto status = commandStatus (command.id, c.context);
            EXPECT_EQ (status.active, c.inactive.count (command.id) == 0);
            EXPECT_EQ (status.ticked, c.ticked.count (command.id) == 1);
        }
}

// Keeps order, repeats and the 0 rows, so comparing the lists checks the grouping of a menu as
// well as its contents.
std::vector<int> ids (const std::vector<MenuRow>& rows)
{
    std::vector<int> r;
    for (const auto& row : rows)
        r.push_back (row.id);
    return r;
}

TEST (CommandTable, MenuBarMenus)
{
    EXPECT_EQ (menuBarNames(), juce::StringArray ({ "File", "Edit", "Workspace", "View", "Appearance", "Help" }));
    // In the order of the names above. A 0 parts two groups and carries no icon, as the loop below
    // checks, while the recent documents take a single row of their own.
    const std::vector<int> expected[] = {
        { 8192, 8193, recentSubmenuRow, 0, 8194, 8195, 0, 8196, 8197 },
        { 8198, 8199, 0, 8200 },
        { 8201, 8202, 8203, 8204, 8205, 8220, 8221, 8222, 0, 8206, 8207, 8208, 8209, 0, 8210 },
        { 8213, 8214, 8215 },
        { 8216, 8217, 8218 },
        { 8219, 8223 },
    };
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (i);
        const auto rowsOfMenu = menuBarRows (i);
        EXPECT_EQ (ids (rowsOfMenu), expected[i]);
        for (const auto& row : rowsOfMenu)
            EXPECT_EQ (row.id == 0, row.icon == nullptr) << row.id;
    }
    // One past the last menu gives an empty list, so a caller with a bad index gets no rows.
    EXPECT_TRUE (menuBarRows (6).empty());
}

TEST (CommandTable, InWindowMenuCategories)
{
    const auto categories = inWindowMenuCategories();
    // Stops here on a different size, since the loop below reads five entries by index.
    ASSERT_EQ (categories.size(), 5u);
    const char* names[] = { "File", "Edit", "Workspace", "View", "Help" };
    // Differs from the menu bar in its File rows, where the recent documents are listed in place
    // with the command to clear them after them, and in having no Appearance category.
    const std::vector<int> expected[] = {
        { 8192, 8193, 8194, 8195, 0, 8196, 8197, 0, recentRowsPlaceholder, 8224 },
        { 8198, 8199, 0, 8200 },
        { 8201, 8202, 8203, 8204, 8205, 8220, 8221, 8222, 0, 8206, 8207, 8208, 8209, 0, 8210 },
        { 8213, 8214, 8215 },
        { 8219, 8223 },
    };
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ (juce::String (categories[i].name), juce::String (names[i]));
        EXPECT_EQ (categories[i].rows, expected[i]);
        // The icon is a function that takes a colour, so it is called here to see that it really
        // yields a drawable.
        EXPECT_NE (categories[i].icon (juce::Colours::black), nullptr);
    }
}

TEST (CommandTable, PageAndMenuCommandsAreInNeitherMenu)
{
    // Collects the rows of both kinds of menu. The 0 rows and the markers for recent documents get
    // in too, which does no harm as only the seven ids below are looked up.
    std::set<int> inMenus;
    for (int i = 0; i < 6; ++i)
        for (const auto& row : menuBarRows (i))
            inMenus.insert (row.id);
    for (const auto& c : inWindowMenuCategories())
        inMenus.insert (c.rows.begin(), c.rows.end());
    for (auto id : { dataProperties, styleProperties, fileMenu, editMenu, viewMenu, workspaceMenu, helpMenu })
        EXPECT_EQ (inMenus.count (id), 0u) << id;
}
} // namespace
} // namespace kestrovane
