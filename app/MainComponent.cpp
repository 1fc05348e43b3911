/*
 * Builds the editor's component tree, connects its parts and takes it down again. MainComponent
 * passes JUCE's callbacks on to one Impl, which holds the views, dialogs, settings and updater and
 * joins them with hooks that capture it. Sidebar and size state is set first and then applied by
 * layout(), which places the parts from one computed result. Order matters at both ends: settings
 * are read and the tree built before the hooks and the first document sync, and destruction cuts
 * hooks before the members go.
 */
#include "app/MainComponent.h"

#include "app/AppSettings.h"
#include "app/MainComponentImpl.h"
#include "app/MainLayout.h"
#include "app/WindowBackground.h"
#include "kit/Icons.h"
#include "updater/AppUpdater.h"

namespace kestrovane
{
MainComponent::Impl::OverlayScrim::OverlayScrim()
{
    // The scrim takes clicks itself, so they do not reach the workspace under it. layout() shows
    // it while the sidebar lies over the view.
    setInterceptsMouseClicks (true, false);
    setVisible (false);
}

void MainComponent::Impl::OverlayScrim::paint (juce::Graphics& g)
{
    g.fillAll (Theme::shade (2.0f));
}

void MainComponent::Impl::OverlayScrim::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

MainComponent::Impl::Impl (MainComponent& o, const juce::File& settingsFile)
    : owner (o)
    , settings (openSettingsFile (settingsFile))
    , workspaceView (document, WorkspaceView::defaultPixelFormat())
    , propertiesPanel (document, workspaceView)
    , menuBar (&o)
{
    appStyle.applyThemeColours();
    hintBar.setInterceptsMouseClicks (false, false);
    deletePrompt.setJustificationType (juce::Justification::centredTop);

    readSettings();
    // The slide starts at its end position, so a sidebar stored as open is there at the first
    // layout instead of sliding in.
    slide.progress = sidebarOpen ? 1.0f : 0.0f;

    owner.setLookAndFeel (&appStyle);
    tooltipWindow.setLookAndFeel (&appStyle);
    // Windows of their own without a look-and-feel, as JUCE's file chooser, take the editor's appearance.
    juce::LookAndFeel::setDefaultLookAndFeel (&appStyle);

    owner.addAndMakeVisible (workspaceView);
    // These are children of the view, not of the owner, so the bounds that layout() gives them
    // count from the view's top left corner.
    for (auto* c : std::initializer_list<juce::Component*> { &propertiesPanel, &editBar, &viewBar, &doneBar, &hintBar,
                                                             &leftToolbar, &rightToolbar })
        workspaceView.addAndMakeVisible (c);
    workspaceView.addChildComponent (statusLine);
    owner.addAndMakeVisible (menuBar);

    buildToolbars();
    sidebarRail.setOutlineVisible (false);
    workspaceView.addChildComponent (sidebarRail);
    bindFloatingBars();
    buildDialogs();
    buildMenuModal();
    setHooks();

    // The owner's Impl pointer is still empty here: getCommandInfo gives names and keys only.
    commandManager.registerAllCommandsForTarget (&owner);
    commandManager.setFirstCommandTarget (&owner);
    owner.addKeyListener (commandManager.getKeyMappings());
    owner.setApplicationCommandManagerToWatch (&commandManager);

    document.onChange = [this] { documentChanged(); };
    document.viewProvider = [this] { return workspaceView.captureView(); };

    updater = std::make_unique<AppUpdater> (owner);
    // Shared by the copies of the hook that the updater makes to call it.
    updater->onStatus = [this, shown = std::make_shared<juce::String>()] (const juce::String& text) {
        // An empty text takes the updater's last one back, unless something else has replaced it since.
        if (text.isNotEmpty())
            workspaceView.showHint (text);
        else if (shown->isNotEmpty() && workspaceView.getStatusMessage() == *shown)
            workspaceView.showHint ({});
        *shown = text;
        // guardInstall disables the whole editor before an install. This turns it on again at the
        // first status that finds the updater idle, for instance after a failure; without it the
        // editor would stay dead to input.
        if (!isUpdaterBusy())
            owner.setEnabled (true);
        commandsChanged();
    };
    updater->unsavedDocumentGuard = [this] (std::function<void()> proceed) { guardInstall (std::move (proceed)); };

    // The document existed before its onChange hook was set, so the first sync is made by hand.
    documentChanged();
    propertiesPanel.applyTheme();
}

// Lets an install go ahead once no dialog is open and guardUnsaved has let it through. While busy,
// it calls itself again after each tick, so `proceed` may run much later or, if the component goes
// first, not at all.
void MainComponent::Impl::guardInstall (std::function<void()> proceed)
{
    // The user works on while the update downloads, so a dialog of theirs may be open when it is done. The
    // question waits for it: guardUnsaved would drop the install, and the update would be postponed.
    if (busy)
    {
        // The timer and the question can both outlive the component, so the callbacks hold a
        // SafePointer and test it instead of capturing this.
        juce::Timer::callAfterDelay (PendingRequests::tickMs,
                                     [safeOwner = juce::Component::SafePointer<MainComponent> (&owner), proceed] {
                                         if (safeOwner != nullptr)
                                             safeOwner->impl->guardInstall (proceed);
                                     });
        return;
    }
    guardUnsaved ([safeOwner = juce::Component::SafePointer<MainComponent> (&owner), proceed] {
        if (safeOwner == nullptr)
            return;
        // Pending edits go into the document first, then the editor is disabled, so nothing more
        // can be typed between this point and the install.
        safeOwner->impl->propertiesPanel.commitPendingEdits();
        safeOwner->setEnabled (false);
        proceed();
    });
}

MainComponent::Impl::~Impl()
{
    // The members are destroyed after this body, one by one. A hook that fired during that time
    // would reach parts already gone, so those that call back into Impl are cut first.
    document.onChange = nullptr;
    workspaceView.onLinkPickChanged = nullptr;
    workspaceView.onFrameDrawn = nullptr;
    workspaceView.onStatusChanged = nullptr;
    propertiesPanel.onNotice = nullptr;
    propertiesPanel.onDefaultStyleChanged = nullptr;

    // Its onStatus hook writes to the workspace view and the commands, so the updater goes while
    // both still exist.
    updater.reset();

    owner.removeKeyListener (commandManager.getKeyMappings());
    // The window may have been destroyed before the editor; keyWindow is then null and there is
    // nothing to remove.
    if (keyWindow != nullptr)
        keyWindow->removeKeyListener (commandManager.getKeyMappings());
    owner.setApplicationCommandManagerToWatch (nullptr);
    // appStyle is a member and about to go, so no component may still point to it. The default is
    // reset only if it is still this one, as something else may have replaced it since.
    tooltipWindow.setLookAndFeel (nullptr);
    owner.setLookAndFeel (nullptr);
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &appStyle)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void MainComponent::Impl::readSettings()
{
    const auto s = readStartSettings (*settings);
    recentFiles.setMaxNumberOfItems (10);
    recentFiles.restoreFromString (s.recentDocuments);
    workspaceView.setSnapToAxis (s.snapToAxis);
    workspaceView.setEdgeLabelsVisible (s.edgeLabels);
    workspaceView.setAxisLabelsVisible (s.axisLabels);
    document.defaultStyle = s.defaultStyle;
    sidebarOpen = s.sidebarOpen;
    propertiesPanel.setPage (s.sidebarPage);
}

void MainComponent::Impl::buildDialogs()
{
    controlsReference = std::make_unique<ControlsReference>();
    controlsModal = std::make_unique<Modal>();
    controlsModal->setTitle ("Workspace controls");
    controlsModal->setContentSize (920, 640);
    controlsModal->addPage ("Controls", controlsReference.get());
    controlsCloseButton = controlsModal->addButton ("Close", true);

    deleteModal = std::make_unique<Modal>();
    deleteModal->setTitle ("Delete selection");
    deleteModal->setContentSize (420, 170);
    deleteModal->addPage ("Confirm", &deletePrompt);
    auto* cancel = deleteModal->addButton ("Cancel", false);
    deleteButton = deleteModal->addButton ("Delete", true);

    // Button and dismissal share one closing function, so either way out also clears busy. If it
    // stayed set, the menu button would not open the menu and a waiting install would keep
    // waiting.
    const auto closeControls = [this] {
        controlsModal->setVisible (false);
        setBusy (false);
    };
    controlsCloseButton->onClick = closeControls;
    controlsModal->onDismiss = closeControls;
    controlsModal->onThemeChanged = [this] { controlsReference->relayout(); };

    const auto closeDelete = [this] {
        deleteModal->setVisible (false);
        setBusy (false);
    };
    cancel->onClick = closeDelete;
    deleteModal->onDismiss = closeDelete;
    deleteButton->onClick = [this, closeDelete] {
        // Closing comes first, so the delete command runs with the dialog hidden and busy cleared.
        closeDelete();
        commandManager.invokeDirectly (CommandIDs::deleteSelection, false);
    };

    workspaceView.addChildComponent (*deleteModal);
    workspaceView.addChildComponent (*controlsModal);
}

void MainComponent::Impl::buildMenuModal()
{
    menuModal = std::make_unique<MenuModal>();
    for (const auto& category : inWindowMenuCategories())
        menuModal->addCategory (category.name, category.icon);

    appearanceButton = menuModal->addTrailingButton ("Appearance");
    appearanceButton->setIcon ([] (juce::Colour c) { return Icons::themeToggle (c); });
    appearanceButton->setTooltip ("Turn the appearance between light, dark and system.");
    themeSelect = std::make_unique<ThemeSelect> (*appearanceButton);
    themeSelect->setIcon ([] (juce::Colour c) { return Icons::cog (c); });
    themeSelect->attachPopup (menuModal.get(), 1);
    menuModal->setContentSize (560, 600);

    workspaceView.addChildComponent (*menuModal);
    workspaceView.addChildComponent (scrim);
}

void MainComponent::Impl::setHooks()
{
    railDataButton->onClick = [this] { showPropertiesPage (0); };
    railStyleButton->onClick = [this] { showPropertiesPage (1); };

    editBar.menuButton.onClick = [this] {
        // The button is a toggle. Closing is handled before the busy test, so busy does not stop
        // an open menu from being put away.
        if (menuModal->isVisible())
        {
            menuModal->setVisible (false);
            return;
        }
        if (busy)
            return;
        rebuildMenus();
        menuModal->selectCategory (0);
        // The menu covers the whole view and gets its size while hidden, so it does not appear at
        // old bounds.
        menuModal->setBounds (workspaceView.getLocalBounds());
        menuModal->setVisible (true);
        menuModal->toFront (true);
        menuModal->grabKeyboardFocus();
    };
    doneBar.doneButton.onClick = [this] { setTool (0); };
    doneBar.trashButton.onClick = [this] { confirmDelete(); };

    themeSelect->onChange = [] (Theme::ThemeMode mode) { (void) Theme::saveMode ("kestrovane", mode); };
    menuModal->onLayout = [this] {
        if (themeSelect != nullptr)
            themeSelect->positionPopup();
    };
    menuModal->onItemChosen = [this] (int id) {
        menuModal->setVisible (false);
        // Ids from 1 up to recentBase are commands; from recentBase on they are rows of
        // menuRecentFiles, so recentBase + 2 opens the third file. Zero, negative ids and rows
        // past the end only close the menu. The menu is hidden first, as the choice may open
        // something of its own.
        if (id > 0 && id < CommandIDs::recentBase)
            commandManager.invokeDirectly (id, false);
        else if (const auto row = id - CommandIDs::recentBase; row >= 0 && row < menuRecentFiles.size())
            owner.openDocument (menuRecentFiles[row]);
    };
    menuModal->onClose = [this] { menuModal->setVisible (false); };

    scrim.onClick = [this] {
        sidebarOpen = false;
        syncToolButtons();
        syncSidebar();
        storeSidebarSettings();
    };
    workspaceView.onStatusChanged = [this] (const juce::String&) {
        // The message is read back from the view, not taken from the argument, so the line shows
        // what the view holds now.
        statusLine.setMessage (workspaceView.getStatusMessage());
        syncToolButtons();
    };
    workspaceView.onLinkPickChanged = [this] { propertiesPanel.refresh(); };
    workspaceView.onFrameDrawn = [this] { inputWake.frameDrawn(); };
    propertiesPanel.onNotice = [this] (juce::String text) { workspaceView.showHint (text); };
    propertiesPanel.onDefaultStyleChanged = [this] (int style) {
        document.defaultStyle = juce::jlimit (0, 2, style);
        settings->setValue (SettingsKeys::defaultStyle, style);
        saveSettings ("Could not save Kestrovane's style settings.");
    };
}

void MainComponent::Impl::layout()
{
    MainLayoutInput in;
    in.width = owner.getWidth();
    in.height = owner.getHeight();
    in.progress = slide.progress;
    in.toolbarThickness = Theme::toolbarHeight();
    in.hints = hintBar.measure();
    in.doneBarShown = doneBar.isVisible();
    in.railPreferredLength = sidebarRail.preferredLength();
    in.topMargin = WorkspaceView::getTopMargin();
    in.compact = compact;
    const auto l = computeMainLayout (in);

    menuBar.setBounds (l.menuBar);
    workspaceView.setBounds (l.view);

    // A hidden panel keeps its last bounds, so it is not laid out again at a size that nobody
    // sees.
    if (l.panelVisible)
        propertiesPanel.setBounds (l.panel);
    propertiesPanel.setVisible (l.panelVisible);
    workspaceView.setSidebarInset (l.viewInset);

    leftToolbar.setReservedLength (0, false);
    rightToolbar.setReservedLength (0, true);
    leftToolbar.setEdgeMargins (0, 0);
    rightToolbar.setEdgeMargins (0, 0);
    propertiesPanel.setRightInset (0);
    leftToolbar.setBounds (l.leftToolbar);
    rightToolbar.setBounds (l.rightToolbar);

    editBar.setBounds (l.editBar);
    viewBar.setBounds (l.viewBar);
    workspaceView.setBreadcrumbSpan (l.breadcrumbSpan);
    // Each toFront puts its component above those raised before it, so the order of these calls is
    // the stacking order. Passing false leaves the keyboard focus where it is.
    editBar.toFront (false);
    viewBar.toFront (false);
    doneBar.setBounds (l.doneBar);
    hintBar.setBounds (l.hintBar);
    statusLine.setBounds (l.statusLine);
    doneBar.toFront (false);
    hintBar.toFront (false);
    statusLine.toFront (false);

    scrim.setVisible (l.overlay);
    sidebarRail.setVisible (l.overlay);
    // The scrim is raised over the floating bars, then the panel and the rail over the scrim, so
    // those two stay usable while a click beside them closes the sidebar.
    if (l.overlay)
    {
        scrim.setBounds (l.scrim);
        scrim.toFront (false);
        propertiesPanel.toFront (false);
        sidebarRail.setBounds (l.rail);
        sidebarRail.toFront (false);
    }

    for (auto* dialog :
         std::initializer_list<juce::Component*> { controlsModal.get(), deleteModal.get(), menuModal.get() })
    {
        // Hidden dialogs get their bounds too, so they have the right size when shown. An open one
        // is raised last, above the scrim and the sidebar.
        dialog->setBounds (l.dialogs);
        if (dialog->isVisible())
            dialog->toFront (false);
    }
}

// Starts the slide towards sidebarOpen, which callers must set beforehand; the callbacks lay
// everything out again as it moves.
void MainComponent::Impl::syncSidebar()
{
    slide.slideTo (
        sidebarOpen, [this] { layout(); }, [this] { layout(); });
}

void MainComponent::Impl::showPropertiesPage (int page)
{
    // With the sidebar open on page 0, asking for page 1 switches the page and keeps it open;
    // asking for page 0 again closes it. A closed sidebar opens on the page asked for.
    if (!sidebarOpen || propertiesPanel.getPage() != page)
    {
        propertiesPanel.setPage (page);
        sidebarOpen = true;
    }
    else
    {
        sidebarOpen = false;
    }
    syncToolButtons();
    syncSidebar();
    storeSidebarSettings();
}

void MainComponent::Impl::attachKeysToWindow()
{
    auto* top = owner.getTopLevelComponent();
    // Without a parent the owner is its own top level. It already has the key mappings as a
    // listener, so this counts as having no window.
    if (top == &owner)
        top = nullptr;
    // The hierarchy can change without a new top-level window; the listener then stays as it is.
    // Otherwise it moves, so that the old window no longer triggers this editor's commands.
    if (top == keyWindow.getComponent())
        return;
    if (keyWindow != nullptr)
        keyWindow->removeKeyListener (commandManager.getKeyMappings());
    keyWindow = top;
    if (top != nullptr)
        top->addKeyListener (commandManager.getKeyMappings());
}

void MainComponent::Impl::setWindowTitle()
{
    if (auto* window = owner.findParentComponentOfClass<juce::DocumentWindow>())
    {
        // A file "plan.inflexion" with unsaved changes gives "plan * - Kestrovane"; a new,
        // unchanged document gives "Untitled - Kestrovane".
        const auto name =
            document.file == juce::File() ? juce::String ("Untitled") : document.file.getFileNameWithoutExtension();
        window->setName (name + (document.hasUnsavedChanges() ? " *" : "") + " - Kestrovane");
    }
}

MainComponent::MainComponent (const juce::File& settingsFile)
{
    // Impl comes first: setSize calls resized(), and a theme change calls themeChanged(), and both
    // use impl without testing it.
    impl = std::make_unique<Impl> (*this, settingsFile);
    Theme::addListener (this);
    setSize (1200, 800);
}

MainComponent::~MainComponent()
{
    // Removed before impl goes, so no theme change can reach themeChanged() with an empty pointer.
    Theme::removeListener (this);
    impl.reset();
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (Theme::background());
}

void MainComponent::resized()
{
    // layout() reads compact, so it is set from the new width first.
    impl->compact = getWidth() < MainLayout::compactBelow;
    impl->layout();
}

void MainComponent::parentHierarchyChanged()
{
    // The pointer is empty while Impl is being built or destroyed, and JUCE may call this in
    // either phase.
    if (impl != nullptr)
        impl->attachKeysToWindow();
}

void MainComponent::themeChanged()
{
    // The style's colours are renewed first, since the panel, the view and the repaint that follow
    // may draw with them.
    impl->appStyle.applyThemeColours();
    impl->propertiesPanel.applyTheme();
    impl->workspaceView.documentChanged();
    // The window paints its own background behind the editor, so it needs the new colour too.
    // There is none while the editor is not inside a DocumentWindow.
    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
    {
        window->setBackgroundColour (Theme::background());
        setWindowBackground (*window, Theme::background());
    }
    sendLookAndFeelChange();
    repaint();
    menuItemsChanged();
}

juce::ApplicationCommandManager& MainComponent::getCommandManager()
{
    return impl->commandManager;
}
} // namespace kestrovane
