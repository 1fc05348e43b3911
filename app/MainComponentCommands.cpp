/*
 * Answers JUCE's questions about commands, carries the commands out, and builds the rows of the
 * menu bar, the in-window menu and the recent-documents submenu. No enabled or ticked state is
 * stored: commandContext takes a snapshot of the document, the view, the panel and the busy flags,
 * and commandStatus turns it into what a row shows. An invocation first passes the gate in
 * MainComponent::perform, then Impl::perform commits typed text and hands the work to the
 * document, the view, a file flow or a dialog. State that rows depend on must change before
 * commandsChanged or a menu rebuild, since both lead back to that snapshot.
 */
#include "app/AppIcons.h"
#include "app/AppSettings.h"
#include "app/MainComponentImpl.h"
#include "kit/Icons.h"
#include "updater/AppUpdater.h"

namespace kestrovane
{
juce::ApplicationCommandTarget* MainComponent::getNextCommandTarget()
{
    // Null ends the chain at this component; JUCE then tries only the application object.
    return nullptr;
}

void MainComponent::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    for (const auto& command : commandTable())
        commands.add (command.id);
}

void MainComponent::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    const auto* command = findCommand (id);
    // An unknown id leaves info as JUCE prepared it.
    if (command == nullptr)
        return;
    info.setInfo (command->name, command->description, "Kestrovane", 0);
    // The default keys are added before the check on impl below, because registration reads them
    // while impl is still null.
    if (const auto key = defaultKeyFor (id))
        info.addDefaultKeypress (key->getKeyCode(), key->getModifiers());

    // During registration, inside the Impl's constructor, there is no Impl yet.
    if (impl == nullptr)
        return;
    const auto status = commandStatus (id, impl->commandContext());
    info.setActive (status.active);
    info.setTicked (status.ticked);
}

bool MainComponent::perform (const InvocationInfo& info)
{
    // The state is tested at the moment of execution as well as for display: JUCE can post an
    // invocation and deliver it later, when a dialog or an update may already hold the editor.
    // False tells JUCE that the command was not carried out here.
    if (impl == nullptr || impl->busy || impl->isUpdaterBusy() || findCommand (info.commandID) == nullptr)
        return false;
    impl->perform (info.commandID);
    return true;
}

juce::StringArray MainComponent::getMenuBarNames()
{
    return menuBarNames();
}

juce::PopupMenu MainComponent::getMenuForIndex (int index, const juce::String&)
{
    juce::PopupMenu menu;
    if (impl == nullptr)
        return menu;
    const auto ink = Theme::text();
    // Three kinds of row: id 0 is a separator, recentSubmenuRow is the submenu, and anything else
    // is a command whose name, key and state JUCE fetches through getCommandInfo. The submenu is
    // no command, so its enabled state is worked out on the spot.
    for (const auto& row : menuBarRows (index))
    {
        if (row.id == 0)
            menu.addSeparator();
        else if (row.id == recentSubmenuRow)
            menu.addSubMenu ("Recent Documents", impl->recentDocumentsMenu(), !impl->busy && !impl->isUpdaterBusy(),
                             row.icon (ink), false);
        else
            menu.addCommandItem (&impl->commandManager, row.id, {}, row.icon (ink));
    }
    return menu;
}

// Nothing is left to do here: command rows are invoked by the command manager, and the recent
// documents carry their own action.
void MainComponent::menuItemSelected (int, int) {}

CommandContext MainComponent::Impl::commandContext() const
{
    CommandContext c;
    c.selectionKind = document.selection.kind;
    // True only when the selected inflexion is the very workspace being shown, not one of the
    // elements inside it.
    c.selectionIsWorkspace =
        document.selection.kind == Selection::Kind::inflexion && document.selection.id == document.workspaceId;
    c.canUndo = !document.undoStack.empty();
    c.canRedo = !document.redoStack.empty();
    c.atRoot = document.workspaceId == document.state.rootId;
    c.tool = (int) workspaceView.getTool();
    c.sidebarOpen = sidebarOpen;
    c.page = propertiesPanel.getPage();
    c.snapToAxis = workspaceView.getSnapToAxis();
    c.edgeLabels = workspaceView.areEdgeLabelsVisible();
    c.axisLabels = workspaceView.areAxisLabelsVisible();
    c.themeMode = (int) Theme::getMode();
    c.hasRecent = recentFiles.getNumFiles() > 0;
    c.busy = busy;
    c.updaterBusy = isUpdaterBusy();
    return c;
}

bool MainComponent::Impl::isUpdaterBusy() const
{
    // The updater is created last and destroyed first, so it may be null here; that counts as not
    // busy.
    return updater != nullptr && updater->isBusy();
}

void MainComponent::Impl::commandsChanged()
{
    commandManager.commandStatusChanged();
    owner.menuItemsChanged();
}

void MainComponent::Impl::setTool (int tool)
{
    // tool is the integer value of a WorkspaceView::Tool, the same number commandContext reports
    // back, so the two casts must stay in step.
    workspaceView.setTool ((WorkspaceView::Tool) tool);
    syncToolButtons();
}

void MainComponent::Impl::perform (int id)
{
    // Typed text in the inspector belongs to the element it was typed for, before anything else happens.
    propertiesPanel.commitPendingEdits();

    // A negative result means the id is no tool command and goes on to the switch; zero is a valid
    // tool.
    if (const auto tool = toolForCommand (id); tool >= 0)
    {
        setTool (tool);
        return;
    }

    // The mode applies at once. The result of storing it is ignored, so a failed write brings no
    // message and the chosen mode stays in use.
    const auto setMode = [] (Theme::ThemeMode mode) {
        Theme::setMode (mode);
        (void) Theme::saveMode ("kestrovane", mode);
    };

    switch (id)
    {
        case CommandIDs::newWorkspace:
            newWorkspace();
            break;
        case CommandIDs::open:
            chooseAndOpen();
            break;
        case CommandIDs::save:
            saveDocument (false, nullptr);
            break;
        case CommandIDs::saveAs:
            saveDocument (true, nullptr);
            break;
        case CommandIDs::importInflexion:
            importDocument();
            break;
        case CommandIDs::exportInflexion:
            exportDocument();
            break;
        case CommandIDs::undo:
            document.undo();
            break;
        case CommandIDs::redo:
            document.redo();
            break;
        case CommandIDs::deleteSelection:
            deleteSelection();
            break;
        case CommandIDs::enterInflexion:
            workspaceView.enterWorkspace (document.selection.id);
            break;
        case CommandIDs::leaveInflexion:
            workspaceView.leaveWorkspace();
            break;
        case CommandIDs::focusSelection:
            workspaceView.centreView();
            break;
        case CommandIDs::resetView:
            workspaceView.resetView();
            break;
        case CommandIDs::propertiesSidebar:
            // Flipped first, so that the calls below work with the new state.
            sidebarOpen = !sidebarOpen;
            syncToolButtons();
            syncSidebar();
            storeSidebarSettings();
            break;
        case CommandIDs::dataProperties:
            showPropertiesPage (0);
            break;
        case CommandIDs::styleProperties:
            showPropertiesPage (1);
            break;
        case CommandIDs::snapToAxis:
        case CommandIDs::edgeLabels:
        case CommandIDs::axisLabels:
            toggleSetting (id);
            break;
        case CommandIDs::lightAppearance:
            setMode (Theme::ThemeMode::light);
            break;
        case CommandIDs::darkAppearance:
            setMode (Theme::ThemeMode::dark);
            break;
        case CommandIDs::systemAppearance:
            setMode (Theme::ThemeMode::system);
            break;
        case CommandIDs::checkForUpdates:
            if (updater != nullptr)
                updater->checkForUpdates (true);
            break;
        case CommandIDs::workspaceControls:
            // While busy is set, MainComponent::perform refuses every command, so keys cannot act
            // on the document behind the dialog.
            setBusy (true);
            controlsModal->setBounds (workspaceView.getLocalBounds());
            controlsModal->setVisible (true);
            controlsModal->toFront (true);
            // Comes after setVisible because JUCE gives keyboard focus only to a component that is
            // showing.
            controlsModal->grabKeyboardFocus();
            break;
        case CommandIDs::clearRecentDocuments:
            recentFiles.clear();
            storeRecentDocuments();
            break;
        case CommandIDs::fileMenu:
            openMenu (0);
            break;
        case CommandIDs::editMenu:
            openMenu (1);
            break;
        case CommandIDs::viewMenu:
            // The number is the category's position in inWindowMenuCategories, not the order of
            // these cases: View is 3 and Workspace is 2.
            openMenu (3);
            break;
        case CommandIDs::workspaceMenu:
            openMenu (2);
            break;
        case CommandIDs::helpMenu:
            openMenu (4);
            break;
        default:
            break;
    }
}

void MainComponent::Impl::deleteSelection()
{
    if (document.selection.kind == Selection::Kind::axis)
    {
        const auto& workspace = document.getWorkspaceNode();
        // One child on the selected axis is enough to refuse. With three children of which the
        // second has this axisId, the loop warns there and returns, and the document stays
        // untouched. An id without a node is skipped.
        for (const auto& childId : workspace.children)
            if (const auto* child = document.findNode (childId);
                child != nullptr && child->axisId == document.selection.id)
            {
                showFailure (juce::Result::fail (
                    "This axis carries inflexions. Unlink them individually before deleting the axis."));
                return;
            }
    }
    document.deleteSelection();
}

// Expects one of the three toggle ids: whatever is neither snapToAxis nor edgeLabels is handled as
// axisLabels.
void MainComponent::Impl::toggleSetting (int id)
{
    if (id == CommandIDs::snapToAxis)
    {
        const auto on = !workspaceView.getSnapToAxis();
        workspaceView.setSnapToAxis (on);
        settings->setValue (SettingsKeys::snapToAxis, on);
        commandsChanged();
        // Written last, so a failed save shows its warning while the switch itself stays in effect
        // for the running editor.
        saveSettings ("Could not save Kestrovane's snap settings.");
        return;
    }

    const auto edges = id == CommandIDs::edgeLabels;
    // The new value is the opposite of what the view shows now: with edge labels visible, on
    // becomes false, the view hides them and false is stored.
    const auto on = !(edges ? workspaceView.areEdgeLabelsVisible() : workspaceView.areAxisLabelsVisible());
    if (edges)
        workspaceView.setEdgeLabelsVisible (on);
    else
        workspaceView.setAxisLabelsVisible (on);
    settings->setValue (edges ? SettingsKeys::edgeLabels : SettingsKeys::axisLabels, on);
    syncToolButtons();
    owner.menuItemsChanged();
    saveSettings ("Could not save Kestrovane's label settings.");
}

std::vector<MenuModal::Item> MainComponent::Impl::menuItemsFor (const std::vector<int>& ids)
{
    std::vector<MenuModal::Item> items;
    for (const auto id : ids)
    {
        if (id == 0)
        {
            MenuModal::Item separator;
            separator.separator = true;
            items.push_back (separator);
            continue;
        }
        if (id == recentRowsPlaceholder)
        {
            // Refilled in step with the rows, so that recentBase + i always matches entry i: the
            // third file gets recentBase + 2 and sits at index 2. A file that no longer exists
            // keeps its row, disabled, so the numbering has no gaps.
            menuRecentFiles.clear();
            for (auto i = 0; i < recentFiles.getNumFiles(); ++i)
            {
                const auto file = recentFiles.getFile (i);
                menuRecentFiles.add (file);
                items.push_back (
                    { CommandIDs::recentBase + i, file.getFileName(), {}, file.existsAsFile(), false, false });
            }
            if (recentFiles.getNumFiles() == 0)
                items.push_back ({ 0, "No Recent Documents", {}, false, false, false });
            continue;
        }
        // Asked directly, so the state is current before JUCE's asynchronous status update.
        juce::ApplicationCommandInfo info (id);
        owner.getCommandInfo (id, info);
        items.push_back ({ id, info.shortName, keyTextFor (id),
                           (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0,
                           (info.flags & juce::ApplicationCommandInfo::isTicked) != 0, false });
    }
    return items;
}

void MainComponent::Impl::rebuildMenus()
{
    const auto categories = inWindowMenuCategories();
    // The index i ties a category's rows to the number that openMenu passes to selectCategory, so
    // both must follow the order of inWindowMenuCategories.
    for (size_t i = 0; i < categories.size(); ++i)
        menuModal->setCategoryItems ((int) i, menuItemsFor (categories[i].rows));
}

void MainComponent::Impl::openMenu (int category)
{
    if (busy)
        return;
    // Rebuilt at each opening, because the rows are copies of names and states that do not follow
    // later changes.
    rebuildMenus();
    menuModal->selectCategory (category);
    menuModal->setBounds (workspaceView.getLocalBounds());
    menuModal->setVisible (true);
    menuModal->toFront (true);
    menuModal->grabKeyboardFocus();
}

juce::PopupMenu MainComponent::Impl::recentDocumentsMenu()
{
    juce::PopupMenu menu;
    const auto allowed = !busy && !isUpdaterBusy();
    const auto ink = Theme::text();
    const auto count = recentFiles.getNumFiles();
    for (auto i = 0; i < count; ++i)
    {
        const auto file = recentFiles.getFile (i);
        auto text = file.getFileName();
        // A name that occurs more than once gets its folder appended. With a/plan, b/plan and
        // c/notes, both plan rows show their folder and notes stays plain. The break keeps the
        // folder from being added twice when three files share a name.
        for (auto j = 0; j < count; ++j)
            if (j != i && recentFiles.getFile (j).getFileName() == file.getFileName())
            {
                text << juce::String::fromUTF8 (" \xe2\x80\x94 ") << file.getParentDirectory().getFullPathName();
                break;
            }

        juce::PopupMenu::Item item (text);
        item.itemID = CommandIDs::recentBase + i;
        item.image = makeIcon (Icon::newDocument, ink);
        item.isEnabled = allowed && file.existsAsFile();
        // The file is captured by value and the owner through a SafePointer, so the row opens what
        // it showed even if the list has changed, and does nothing once the component is gone.
        item.action = [safeOwner = juce::Component::SafePointer<MainComponent> (&owner), file] {
            if (safeOwner != nullptr)
                safeOwner->openDocument (file);
        };
        menu.addItem (std::move (item));
    }
    if (count == 0)
    {
        juce::PopupMenu::Item item ("No Recent Documents");
        // JUCE expects a non-zero id on an ordinary item, even on this disabled row.
        item.itemID = CommandIDs::recentBase;
        item.image = makeIcon (Icon::newDocument, ink);
        item.isEnabled = false;
        menu.addItem (std::move (item));
    }
    menu.addSeparator();
    menu.addCommandItem (&commandManager, CommandIDs::clearRecentDocuments, {}, Icons::deleteCircle (ink));
    return menu;
}
} // namespace kestrovane
