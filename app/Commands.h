#pragma once

#include "document/Selection.h"
#include "kit/LedToolButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <optional>
#include <vector>

namespace kestrovane
{
// The editor's 38 commands, registered in increasing order.
namespace CommandIDs
{
enum : int
{
    newWorkspace = 0x2000,
    open,
    save,
    saveAs,
    importInflexion,
    exportInflexion,
    undo,
    redo,
    deleteSelection,
    interactTool,
    inflexionTool,
    axisTool,
    edgeTool,
    stylePainterTool,
    enterInflexion,
    leaveInflexion,
    focusSelection,
    resetView,
    propertiesSidebar,
    dataProperties,
    styleProperties,
    snapToAxis,
    edgeLabels,
    axisLabels,
    lightAppearance,
    darkAppearance,
    systemAppearance,
    checkForUpdates,
    panTool,
    zoomTool,
    rotateTool,
    workspaceControls,
    clearRecentDocuments,
    fileMenu,
    editMenu,
    viewMenu,
    workspaceMenu,
    helpMenu
};

constexpr int first = newWorkspace;
constexpr int last = helpMenu;
// Recent document i of a menu; "No Recent Documents" is recentBase in the menu bar and 0 in the in-window menu.
constexpr int recentBase = 0x3000;
} // namespace CommandIDs

// One command: its menu text and tooltip, JUCE's description and its default key (keyCode 0: none).
struct CommandSpec
{
    int id;
    const char* name;
    const char* description;
    int keyCode;
    int modifiers;
};

const std::array<CommandSpec, 38>& commandTable();
// Null outside the table.
const CommandSpec* findCommand (int id);
std::optional<juce::KeyPress> defaultKeyFor (int id);
// The key as menus and tooltips show it; empty for a command without a key.
juce::String keyTextFor (int id);

// What the enabled and ticked rules read, gathered by the main component.
struct CommandContext
{
    Selection::Kind selectionKind = Selection::Kind::none;
    bool selectionIsWorkspace = false; // an inflexion selection naming the entered workspace itself
    bool canUndo = false;
    bool canRedo = false;
    bool atRoot = true;
    int tool = 0;
    bool sidebarOpen = true;
    int page = 0;
    bool snapToAxis = true;
    bool edgeLabels = false;
    bool axisLabels = false;
    int themeMode = 2;
    bool hasRecent = false;
    bool busy = false; // a modal interaction is open
    bool updaterBusy = false;
};

struct CommandStatus
{
    bool active = true;
    bool ticked = false;
};

// The command's state in that context; every command is inactive while busy or while the updater is busy.
CommandStatus commandStatus (int id, const CommandContext& context);

// The tool a tool command selects, or -1.
int toolForCommand (int id);

// One row of a menu: a command, a separator (0) or, in the menu bar's File menu, the recent submenu (-1).
struct MenuRow
{
    int id = 0;
    LedToolButton::IconFactory icon;
};
constexpr int recentSubmenuRow = -1;
constexpr int recentRowsPlaceholder = -2; // where the in-window File menu lists the recent files

juce::StringArray menuBarNames();
// The rows of menu bar menu 0..5 ("File" to "Help").
std::vector<MenuRow> menuBarRows (int index);

// The in-window menu's categories: name, button icon and rows.
struct MenuCategory
{
    const char* name;
    LedToolButton::IconFactory icon;
    std::vector<int> rows;
};
std::vector<MenuCategory> inWindowMenuCategories();
} // namespace kestrovane
