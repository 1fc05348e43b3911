/*
 * Looks commands up by id in one fixed table and answers what follows from the id: its default
 * key, its tool number, its state and the menus that list it. The table is read by distance from
 * the first id, so its rows and the enum must keep the same order. State is worked out from the
 * CommandContext passed in and nothing is remembered, so a change in the editor shows only when
 * the caller asks again with a new context. The menu functions return ids and icon factories,
 * while a command's text and key stay in the table.
 */
#include "app/Commands.h"

#include "app/AppIcons.h"
#include "kit/Icons.h"

namespace kestrovane
{
namespace
{
// commandModifier is the Command key on macOS and Ctrl elsewhere, so shortcuts built from ctrl
// follow the platform. These are bit flags: ctrl | shift asks for both keys.
constexpr int ctrl = juce::ModifierKeys::commandModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int alt = juce::ModifierKeys::altModifier;

// The icon is fixed now but drawn later: the factory calls makeIcon again for each colour it is
// given.
LedToolButton::IconFactory appIcon (Icon icon)
{
    return [icon] (juce::Colour colour) { return makeIcon (icon, colour); };
}

// For icons that have a function of their own. The pointer must not be null, since the lambda
// calls it unchecked.
LedToolButton::IconFactory kitIcon (std::unique_ptr<juce::Drawable> (*factory) (juce::Colour))
{
    return [factory] (juce::Colour colour) { return factory (colour); };
}
} // namespace

// Row i must describe the command with id first + i, because findCommand takes the row by position
// and never compares the id field. A command added in the middle of the enum needs its row at the
// same place, and the size 38 changes here and in the header. No two rows share both key and
// modifiers: 's' appears with ctrl, with ctrl | shift and with alt.
const std::array<CommandSpec, 38>& commandTable()
{
    using K = juce::KeyPress;
    // Built on the first call and kept until the program ends, so pointers from findCommand stay
    // valid. Too few rows would still compile, leaving the last ones with id 0 and a null name.
    static const std::array<CommandSpec, 38> table { {
        { CommandIDs::newWorkspace, "New workspace", "Create an empty workspace", 'n', ctrl },
        { CommandIDs::open, "Open...", "Open an inflexion as the workspace", 'o', ctrl },
        { CommandIDs::save, "Save", "Save the entire workspace", 's', ctrl },
        { CommandIDs::saveAs, "Save as...", "Save the workspace to another file", 's', ctrl | shift },
        { CommandIDs::importInflexion, "Import inflexion...", "Import at the last valid placement point", 'i',
          ctrl | shift },
        { CommandIDs::exportInflexion, "Export inflexion...", "Export the selected or entered inflexion", 'e',
          ctrl | shift },
        { CommandIDs::undo, "Undo", "Undo the last edit", 'z', ctrl },
        { CommandIDs::redo, "Redo", "Redo the last edit", 'z', ctrl | shift },
        { CommandIDs::deleteSelection, "Delete selection", "Delete the selected object and its contents",
          K::backspaceKey, ctrl },
        { CommandIDs::interactTool, "Interact",
          "Select and drag widgets; drag empty space to rotate, Cmd/Ctrl to zoom, Shift to pan; double-click to "
          "enter (Esc in workspace)",
          'q', 0 },
        { CommandIDs::inflexionTool, "Inflexion", "Place an inflexion using the current snap settings", '1', ctrl },
        { CommandIDs::axisTool, "Axis", "Draw a polarity through the entered inflexion", '2', ctrl },
        { CommandIDs::edgeTool, "Edge", "Connect two inflexions in this workspace with a styled edge", '3', ctrl },
        { CommandIDs::stylePainterTool, "Style Painter",
          "Pick up a colour and line style, then paint it onto other elements", 'p', 0 },
        { CommandIDs::enterInflexion, "Enter inflexion", "Enter the selected inflexion", K::returnKey, ctrl },
        { CommandIDs::leaveInflexion, "Leave inflexion", "Return to the containing inflexion", K::upKey, ctrl },
        { CommandIDs::focusSelection, "Focus selection", "Centre the selection without changing zoom", 'f', 0 },
        { CommandIDs::resetView, "Reset view", "Reset orbit, pan and zoom to this inflexion", 'h', 0 },
        { CommandIDs::propertiesSidebar, "Properties sidebar", "Show or hide selected-object properties", '\\', 0 },
        { CommandIDs::dataProperties, "Data Properties",
          "Show the data page: name, description, linked elements and axis position", 'd', alt },
        { CommandIDs::styleProperties, "Style Properties",
          "Show the style page: colour, line style and the crayon palette", 's', alt },
        { CommandIDs::snapToAxis, "Snap to Axis",
          "Snap placement continuously along nearby axes, from -1 to 1 with 0 at the centre", 0, 0 },
        { CommandIDs::edgeLabels, "Edge labels", "Show each edge's name beside its span in the entered workspace", 0,
          0 },
        { CommandIDs::axisLabels, "Axis labels", "Show each axis's name and sign its ends + and -", 0, 0 },
        { CommandIDs::lightAppearance, "Light", "Use the light appearance", '1', ctrl | alt },
        { CommandIDs::darkAppearance, "Dark", "Use the dark appearance", '2', ctrl | alt },
        { CommandIDs::systemAppearance, "System", "Follow the system appearance", '3', ctrl | alt },
        { CommandIDs::checkForUpdates, "Check for updates...", "Check Kestrovane's configured release feed", 'u',
          ctrl | shift },
        { CommandIDs::panTool, "Pan", "Left-drag to pan; Shift + wheel pans in any tool", 'w', 0 },
        { CommandIDs::zoomTool, "Zoom", "Left-drag to zoom; Cmd or Ctrl + wheel zooms in any tool", 'r', 0 },
        { CommandIDs::rotateTool, "Rotate", "Left-drag to rotate; unmodified wheel rotates in any tool", 'e', 0 },
        { CommandIDs::workspaceControls, "Workspace controls", "Show navigation and editing controls", '/', ctrl },
        { CommandIDs::clearRecentDocuments, "Clear Recent Documents",
          "Clear the recent document list without deleting any files", 0, 0 },
        { CommandIDs::fileMenu, "File Menu", "Open the File menu", 'f', alt },
        { CommandIDs::editMenu, "Edit Menu", "Open the Edit menu", 't', alt },
        { CommandIDs::viewMenu, "View Menu", "Open the View menu", 'v', alt },
        { CommandIDs::workspaceMenu, "Workspace Menu", "Open the Workspace menu", 'w', alt },
        { CommandIDs::helpMenu, "Help Menu", "Open the Help menu", 'h', alt },
    } };
    return table;
}

// CommandIDs::save is 0x2002, so subtracting first gives row 2. The range check also turns away
// the menu markers 0, -1 and -2 and the recent document ids from 0x3000, which have no row.
const CommandSpec* findCommand (int id)
{
    if (id < CommandIDs::first || id > CommandIDs::last)
        return nullptr;
    return &commandTable()[(size_t) (id - CommandIDs::first)];
}

// Gives no key both for an id outside the table and for a row whose keyCode is 0, such as Snap to
// Axis.
std::optional<juce::KeyPress> defaultKeyFor (int id)
{
    if (const auto* command = findCommand (id); command != nullptr && command->keyCode != 0)
        return juce::KeyPress (command->keyCode, juce::ModifierKeys (command->modifiers), 0);
    return std::nullopt;
}

juce::String keyTextFor (int id)
{
    if (const auto key = defaultKeyFor (id))
        return key->getTextDescriptionWithIcons();
    return {};
}

// These are the values CommandContext::tool is compared with in commandStatus. They do not follow
// from the ids: Pan comes long after Style Painter in the enum, yet is tool 5 next to its 4. A new
// tool without a case here is never ticked.
int toolForCommand (int id)
{
    switch (id)
    {
        case CommandIDs::interactTool:
            return 0;
        case CommandIDs::inflexionTool:
            return 1;
        case CommandIDs::axisTool:
            return 2;
        case CommandIDs::edgeTool:
            return 3;
        case CommandIDs::stylePainterTool:
            return 4;
        case CommandIDs::panTool:
            return 5;
        case CommandIDs::zoomTool:
            return 6;
        case CommandIDs::rotateTool:
            return 7;
        default:
            return -1;
    }
}

// Starts from active and unticked, lets the switch change what depends on the context, and applies
// the busy rule last. A command without a rule of its own, such as Save, keeps the defaults.
CommandStatus commandStatus (int id, const CommandContext& c)
{
    using Kind = Selection::Kind;
    // The selection may be the entered workspace itself, which can be neither entered nor deleted
    // from within; only another inflexion counts here.
    const auto childInflexion = c.selectionKind == Kind::inflexion && !c.selectionIsWorkspace;

    CommandStatus s;
    switch (id)
    {
        // Exporting with nothing selected writes the entered inflexion, so only an axis or edge
        // selection rules it out.
        case CommandIDs::exportInflexion:
            s.active = c.selectionKind != Kind::axis && c.selectionKind != Kind::edge;
            break;
        case CommandIDs::undo:
            s.active = c.canUndo;
            break;
        case CommandIDs::redo:
            s.active = c.canRedo;
            break;
        case CommandIDs::deleteSelection:
            s.active = c.selectionKind == Kind::axis || c.selectionKind == Kind::edge || childInflexion;
            break;
        case CommandIDs::enterInflexion:
            s.active = childInflexion;
            break;
        case CommandIDs::leaveInflexion:
            s.active = !c.atRoot;
            break;
        case CommandIDs::propertiesSidebar:
            s.ticked = c.sidebarOpen;
            break;
        // With the sidebar closed neither page is ticked, whatever page says.
        case CommandIDs::dataProperties:
            s.ticked = c.sidebarOpen && c.page == 0;
            break;
        case CommandIDs::styleProperties:
            s.ticked = c.sidebarOpen && c.page == 1;
            break;
        case CommandIDs::snapToAxis:
            s.ticked = c.snapToAxis;
            break;
        case CommandIDs::edgeLabels:
            s.ticked = c.edgeLabels;
            break;
        case CommandIDs::axisLabels:
            s.ticked = c.axisLabels;
            break;
        case CommandIDs::lightAppearance:
            s.ticked = c.themeMode == 0;
            break;
        case CommandIDs::darkAppearance:
            s.ticked = c.themeMode == 1;
            break;
        case CommandIDs::systemAppearance:
            s.ticked = c.themeMode == 2;
            break;
        case CommandIDs::clearRecentDocuments:
            s.active = c.hasRecent;
            break;
        default:
            // The test for >= 0 keeps a command that selects no tool unticked, even if c.tool were
            // -1.
            if (const auto tool = toolForCommand (id); tool >= 0)
                s.ticked = c.tool == tool;
            break;
    }
    // Must follow the switch to override each case above. Only active is cleared, so a ticked
    // option stays ticked while disabled.
    if (c.busy || c.updaterBusy)
        s.active = false;
    return s;
}

// A name's position is the index menuBarRows takes, so both change together: "Workspace" is 2 here
// and case 2 there.
juce::StringArray menuBarNames()
{
    return { "File", "Edit", "Workspace", "View", "Appearance", "Help" };
}

// A row written {} is a default MenuRow, with id 0 and no icon: a separator. An index outside 0 to
// 5 gives no rows.
std::vector<MenuRow> menuBarRows (int index)
{
    using namespace CommandIDs;
    switch (index)
    {
        case 0:
            return { { newWorkspace, appIcon (Icon::newDocument) },
                     { open, appIcon (Icon::open) },
                     { recentSubmenuRow, appIcon (Icon::open) },
                     {},
                     { save, appIcon (Icon::save) },
                     { saveAs, appIcon (Icon::save) },
                     {},
                     { importInflexion, appIcon (Icon::importInflexion) },
                     { exportInflexion, appIcon (Icon::exportInflexion) } };
        case 1:
            return { { undo, kitIcon (&Icons::undo) },
                     { redo, kitIcon (&Icons::redo) },
                     {},
                     { deleteSelection, kitIcon (&Icons::deleteCircle) } };
        case 2:
            return { { interactTool, appIcon (Icon::interact) },
                     { inflexionTool, appIcon (Icon::inflexion) },
                     { axisTool, appIcon (Icon::axis) },
                     { edgeTool, appIcon (Icon::edge) },
                     { stylePainterTool, appIcon (Icon::stylePainter) },
                     { panTool, appIcon (Icon::pan) },
                     { zoomTool, appIcon (Icon::zoom) },
                     { rotateTool, appIcon (Icon::rotate) },
                     {},
                     { enterInflexion, appIcon (Icon::enterInflexion) },
                     { leaveInflexion, appIcon (Icon::leaveInflexion) },
                     { focusSelection, appIcon (Icon::focus) },
                     { resetView, appIcon (Icon::resetView) },
                     {},
                     { propertiesSidebar, kitIcon (&Icons::layers) } };
        case 3:
            return { { snapToAxis, appIcon (Icon::axis) },
                     { edgeLabels, appIcon (Icon::edge) },
                     { axisLabels, appIcon (Icon::axis) } };
        case 4:
            return { { lightAppearance, kitIcon (&Icons::themeToggle) },
                     { darkAppearance, kitIcon (&Icons::themeToggle) },
                     { systemAppearance, kitIcon (&Icons::themeToggle) } };
        case 5:
            return { { checkForUpdates, kitIcon (&Icons::update) }, { workspaceControls, kitIcon (&Icons::lifebuoy) } };
        default:
            return {};
    }
}

// Kept by hand beside menuBarRows, so a command meant for both menus must be added to both. Here a
// separator is a plain 0, rows have no icons, and the recent files go where the placeholder stands
// instead of in a submenu. Appearance has no category.
std::vector<MenuCategory> inWindowMenuCategories()
{
    using namespace CommandIDs;
    return {
        { "File",
          appIcon (Icon::newDocument),
          { newWorkspace, open, save, saveAs, 0, importInflexion, exportInflexion, 0, recentRowsPlaceholder,
            clearRecentDocuments } },
        { "Edit", kitIcon (&Icons::undo), { undo, redo, 0, deleteSelection } },
        { "Workspace",
          appIcon (Icon::interact),
          { interactTool, inflexionTool, axisTool, edgeTool, stylePainterTool, panTool, zoomTool, rotateTool, 0,
            enterInflexion, leaveInflexion, focusSelection, resetView, 0, propertiesSidebar } },
        { "View", appIcon (Icon::axis), { snapToAxis, edgeLabels, axisLabels } },
        { "Help", kitIcon (&Icons::lifebuoy), { checkForUpdates, workspaceControls } },
    };
}
} // namespace kestrovane
