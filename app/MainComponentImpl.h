#pragma once

#include "app/AppStyle.h"
#include "app/Commands.h"
#include "app/ControlsReference.h"
#include "app/FloatingBars.h"
#include "app/MainComponent.h"
#include "app/PendingRequests.h"
#include "app/PropertiesPanel.h"
#include "app/QueuedInputWake.h"
#include "app/SidebarSlide.h"
#include "app/StatusLine.h"
#include "document/Document.h"
#include "kit/MenuModal.h"
#include "kit/Modal.h"
#include "kit/NotchToolbar.h"
#include "kit/ThemeSelect.h"
#include "workspace/WorkspaceView.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>

namespace kestrovane
{
class AppUpdater;

/*  Everything the main window holds, in the order it is built; destruction clears the hooks, destroys
    the updater first and then the rest in reverse. The methods are spread by concern: construction,
    layout and the sidebar in MainComponent.cpp, commands and menus in MainComponentCommands.cpp, the
    toolbars in Toolbars.cpp, the file flows, the guard and the settings writes in FileFlows.cpp.
*/
struct MainComponent::Impl
{
    // Dims the workspace behind the compact layout's sidebar; a press on it closes the sidebar.
    class OverlayScrim : public juce::Component
    {
    public:
        OverlayScrim();
        std::function<void()> onClick;
        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
    };

    Impl (MainComponent& owner, const juce::File& settingsFile);
    ~Impl();

    MainComponent& owner;
    AppStyle appStyle;
    std::unique_ptr<juce::PropertiesFile> settings;
    juce::RecentlyOpenedFilesList recentFiles;
    Document document;
    WorkspaceView workspaceView;
    PropertiesPanel propertiesPanel;
    NotchToolbar leftToolbar { 1, true };
    NotchToolbar rightToolbar { 1, false };
    NotchToolbar sidebarRail { 1, false };
    FloatingBar editBar { false };
    FloatingBar viewBar { true };
    DoneBar doneBar;
    HintBar hintBar;
    StatusLine statusLine;
    juce::ApplicationCommandManager commandManager;
    juce::MenuBarComponent menuBar;
    juce::TooltipWindow tooltipWindow { nullptr, 650 };
    std::unique_ptr<AppUpdater> updater;
    std::unique_ptr<juce::FileChooser> fileChooser;
    LedToolButton* interactButton = nullptr;
    LedToolButton* inflexionButton = nullptr;
    LedToolButton* axisButton = nullptr;
    LedToolButton* edgeButton = nullptr;
    LedToolButton* stylePainterButton = nullptr;
    LedToolButton* dataPageButton = nullptr;
    LedToolButton* stylePageButton = nullptr;
    LedToolButton* railDataButton = nullptr;
    LedToolButton* railStyleButton = nullptr;
    LedToolButton* edgeLabelsButton = nullptr;
    LedToolButton* axisLabelsButton = nullptr;
    LedToolButton* appearanceButton = nullptr;
    std::unique_ptr<ThemeSelect> themeSelect;
    std::unique_ptr<ControlsReference> controlsReference;
    std::unique_ptr<Modal> controlsModal;
    juce::TextButton* controlsCloseButton = nullptr;
    std::unique_ptr<Modal> deleteModal;
    juce::Label deletePrompt;
    juce::TextButton* deleteButton = nullptr;
    std::unique_ptr<MenuModal> menuModal;
    // The recent documents as the in-window menu shows them: a row opens what it shows, even after the list
    // changed while the menu was open.
    juce::Array<juce::File> menuRecentFiles;
    LedToolButton* panButton = nullptr;
    LedToolButton* zoomButton = nullptr;
    LedToolButton* rotateButton = nullptr;
    bool sidebarOpen = true;
    bool busy = false;
    // Set while a file replaces the document: the view is refreshed once, for the new document and its camera.
    bool replacingDocument = false;
    // Opens and quits that came while the editor was held; destroyed before what they use.
    PendingRequests pendingRequests;
    // Alive while a quit request waits, is being asked or is carried out.
    std::weak_ptr<void> quitUnderWay;
    SidebarSlide slide { owner };
    bool compact = false;
    OverlayScrim scrim;
    // The window whose key listeners hold the command keys (see attachKeysToWindow).
    juce::Component::SafePointer<juce::Component> keyWindow;
    QueuedInputWake inputWake { owner };

    // Construction steps (MainComponent.cpp).
    void readSettings();
    void buildDialogs();
    void buildMenuModal();
    void setHooks();

    // Layout and the sidebar (MainComponent.cpp).
    void layout();
    void syncSidebar();
    void showPropertiesPage (int page);
    // Keys reach the commands from the window as soon as it shows, before anything inside it has the
    // keyboard focus: the window is where X delivers them then.
    void attachKeysToWindow();
    void setWindowTitle();

    // Commands and menus (MainComponentCommands.cpp).
    CommandContext commandContext() const;
    bool isUpdaterBusy() const;
    void perform (int id);
    void setTool (int tool);
    void commandsChanged();
    std::vector<MenuModal::Item> menuItemsFor (const std::vector<int>& ids);
    void rebuildMenus();
    void openMenu (int category);
    juce::PopupMenu recentDocumentsMenu();
    void toggleSetting (int id);

    // Toolbars (Toolbars.cpp).
    void buildToolbars();
    void bindFloatingBars();
    void bind (juce::Button& button, int commandID, bool async);
    void syncToolButtons();

    // The unsaved-changes question before an install, once no dialog of the user's is open (MainComponent.cpp).
    void guardInstall (std::function<void()> proceed);

    // File flows, the guard and the settings writes (FileFlows.cpp).
    void guardUnsaved (std::function<void()> next);
    void choose (bool save, const juce::String& title, const juce::File& initial,
                 std::function<void (juce::File)> then);
    void chooseAndOpen();
    void openResult (const juce::File& file);
    void newWorkspace();
    void saveDocument (bool saveAs, std::function<void()> then);
    void exportDocument();
    void importDocument();
    void confirmDelete();
    void deleteSelection();
    // The warning box of a failed result; then, when given, runs once the box is closed (at once on success).
    void showFailure (const juce::Result& result, std::function<void()> then = nullptr);
    // Saves the settings file; on failure the warning box with that sentence. then as for showFailure.
    bool saveSettings (const char* failure, std::function<void()> then = nullptr);
    juce::File suggestedFile() const;
    void documentChanged();
    void storeRecentDocuments (std::function<void()> then = nullptr);
    void storeSidebarSettings();
    void setBusy (bool isBusy);
};
} // namespace kestrovane
