#include "app/AppSettings.h"
#include "app/ChoiceBox.h"
#include "app/FileNames.h"
#include "app/MainComponentImpl.h"
#include "app/PlatformFiles.h"
#include "updater/AppUpdater.h"

#include <limits>

// The file flows, the unsaved-changes guard and the settings writes: every dialog is asynchronous, and
// busy keeps them from stacking. Callbacks hold a safe pointer to the main component and do nothing once
// it is gone.

namespace kestrovane
{
namespace
{
constexpr const char* wildcard = "*.inflexion;*.inflextion";
constexpr const char* extensions = "inflexion;inflextion";

using SafeOwner = juce::Component::SafePointer<MainComponent>;

juce::FileBrowserComponent* findBrowser (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (child))
            return browser;
        if (auto* browser = findBrowser (*child))
            return browser;
    }
    return nullptr;
}

juce::Button* findButtonFor (juce::Component& parent, const juce::KeyPress& key)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child);
            button != nullptr && button->isRegisteredForShortcut (key))
            return button;
        if (auto* button = findButtonFor (*child, key))
            return button;
    }
    return nullptr;
}

/*  JUCE's own dialog gives the keyboard focus to its window when the window first gets it, and keys there reach
    only the buttons' shortcuts: a name typed goes nowhere and Return takes the proposed file. Its name box
    (the browser's one text editor; the path above the list is a combo box) is made the first to take the focus
    instead, and selects the name as it does. The box keeps Escape to itself, so it is given to the Cancel button.
*/
void focusNameBox (juce::Component* modal)
{
    auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (modal);
    auto* browser = dialog != nullptr ? findBrowser (*dialog) : nullptr;
    if (browser == nullptr)
        return;
    for (auto* child : browser->getChildren())
        if (auto* box = dynamic_cast<juce::TextEditor*> (child); box != nullptr && !box->isReadOnly())
        {
            if (auto* cancel = findButtonFor (*dialog, juce::KeyPress (juce::KeyPress::escapeKey)); cancel != nullptr)
                box->onEscapeKey = [button = juce::Component::SafePointer<juce::Button> (cancel)] {
                    if (button != nullptr)
                        button->triggerClick();
                };
            dialog->setWantsKeyboardFocus (false);
            box->setExplicitFocusOrder (1);
            box->grabKeyboardFocus();
            return;
        }
}

// Lives as long as a quit request can still be carried out; dropped without quitting, it says so.
struct QuitAttempt
{
    ~QuitAttempt()
    {
        if (!quitting && onDropped)
            onDropped();
    }
    bool quitting = false;
    std::function<void()> onDropped;
};
} // namespace

void MainComponent::requestQuit (std::function<void()> quit, std::function<void (bool)> underWay)
{
    if (!impl->quitUnderWay.expired())
        return;
    auto attempt = std::make_shared<QuitAttempt>();
    impl->quitUnderWay = attempt;
    if (underWay)
    {
        underWay (true);
        attempt->onDropped = [underWay] { underWay (false); };
    }
    // A check or a download never holds a quit back: it is cancelled once nothing else does.
    impl->pendingRequests.add (
        [&self = *impl] { return !self.busy && (self.updater == nullptr || self.updater->stopForQuit()); },
        [&self = *impl, quit = std::move (quit), attempt] {
            self.guardUnsaved ([quit, attempt] {
                attempt->quitting = true;
                quit();
            });
        });
}

void MainComponent::openDocument (const juce::File& file)
{
    impl->pendingRequests.add ([&self = *impl] { return !self.busy && !self.isUpdaterBusy(); },
                               [&self = *impl, file] {
                                   self.guardUnsaved ([safeOwner = SafeOwner (&self.owner), file] {
                                       if (safeOwner != nullptr)
                                           safeOwner->impl->openResult (file);
                                   });
                               });
}

bool MainComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (files.size() != 1)
        return false;
    const juce::File file (files[0]);
    // A FIFO or a device with the right name is never opened; a missing file is left to the reader.
    return file.hasFileExtension (extensions) && (!file.exists() || isRegularFile (file));
}

void MainComponent::filesDropped (const juce::StringArray& files, int, int)
{
    if (isInterestedInFileDrag (files))
        openDocument (juce::File (files[0]));
}

void MainComponent::Impl::setBusy (bool isBusy)
{
    busy = isBusy;
    commandsChanged();
}

void MainComponent::Impl::guardUnsaved (std::function<void()> next)
{
    if (busy)
        return;
    propertiesPanel.commitPendingEdits();
    if (!document.hasUnsavedChanges())
    {
        if (next)
            next();
        return;
    }

    setBusy (true);
    ChoiceBox box;
    box.icon = juce::MessageBoxIconType::QuestionIcon;
    box.title = "Save this workspace?";
    box.message = "Keep your changes before continuing.";
    box.buttons = { "Save", "Discard", "Cancel" };
    box.dismissal = 2;
    askChoice (box, &owner, [safeOwner = SafeOwner (&owner), next = std::move (next)] (int choice) {
        if (safeOwner == nullptr)
            return;
        auto& self = *safeOwner->impl;
        self.setBusy (false);
        if (choice == 0)
            self.saveDocument (false, next);
        else if (choice == 1 && next)
            next();
    });
}

void MainComponent::Impl::choose (bool save, const juce::String& title, const juce::File& initial,
                                  std::function<void (juce::File)> then)
{
    if (busy)
        return;
    setBusy (true);
    fileChooser = std::make_unique<juce::FileChooser> (title, initial, wildcard, true, false, nullptr);

    const auto flags = save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                                  juce::FileBrowserComponent::warnAboutOverwriting
                            : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    fileChooser->launchAsync (
        flags, [safeOwner = SafeOwner (&owner), then = std::move (then), save] (const juce::FileChooser& chooser) {
            if (safeOwner == nullptr)
                return;
            auto& self = *safeOwner->impl;
            self.setBusy (false);
            const auto chosen = chooser.getResult();
            if (chosen == juce::File())
                return;
            if (!save)
            {
                then (chosen);
                return;
            }

            // The dialog asked about the name typed; ask again only when the forced extension names another file.
            // Compared as the file system compares: on Linux "x.INFLEXION" and "x.inflexion" are two files.
            const auto file = chosen.withFileExtension ("inflexion");
            if (!file.exists() || isSameFile (file, chosen))
            {
                then (file);
                return;
            }
            self.setBusy (true);
            ChoiceBox box;
            box.icon = juce::MessageBoxIconType::InfoIcon;
            box.title = "Replace existing inflexion?";
            box.message = file.getFileName() + " already exists.";
            box.buttons = { "Cancel", "Replace" };
            box.dismissal = 0;
            askChoice (box, &self.owner, [safeOwner, then, file] (int choice) {
                if (safeOwner == nullptr)
                    return;
                safeOwner->impl->setBusy (false);
                if (choice == 1)
                    then (file);
            });
        });
    // JUCE's own dialog is modal by now; a native one is not a component.
    focusNameBox (juce::Component::getCurrentlyModalComponent());
}

void MainComponent::Impl::chooseAndOpen()
{
    choose (false, "Open inflexion as workspace", suggestedFile(), [safeOwner = SafeOwner (&owner)] (juce::File file) {
        if (safeOwner != nullptr)
            safeOwner->openDocument (file);
    });
}

void MainComponent::Impl::openResult (const juce::File& file)
{
    juce::Result result = juce::Result::ok();
    {
        const juce::ScopedValueSetter<bool> replacing (replacingDocument, true);
        result = document.load (file);
    }
    if (result.failed())
    {
        showFailure (result);
        return;
    }
    recentFiles.addFile (file);
    storeRecentDocuments();
    workspaceView.documentReplaced();
}

void MainComponent::Impl::newWorkspace()
{
    guardUnsaved ([safeOwner = SafeOwner (&owner)] {
        if (safeOwner != nullptr)
            safeOwner->impl->document.reset();
    });
}

void MainComponent::Impl::saveDocument (bool saveAs, std::function<void()> then)
{
    auto saveTo = [safeOwner = SafeOwner (&owner), then] (juce::File file) {
        if (safeOwner == nullptr)
            return;
        auto& self = *safeOwner->impl;
        const auto result = self.document.save (file);
        if (result.failed())
        {
            self.showFailure (result);
            return;
        }
        self.recentFiles.addFile (file);
        // A quit waiting for this save runs only once any failure to keep the recent list has been read.
        self.storeRecentDocuments (then);
    };

    if (!saveAs && document.file != juce::File())
        saveTo (document.file);
    else
        choose (true, "Save workspace", suggestedFile(), std::move (saveTo));
}

void MainComponent::Impl::exportDocument()
{
    const auto id =
        document.selection.kind == Selection::Kind::inflexion ? document.selection.id : document.workspaceId;
    const auto* node = document.findNode (id);
    const auto name = node != nullptr ? node->properties.name : juce::String ("Inflexion");
    const auto proposed = suggestedFile().getSiblingFile (exportFileName (name));
    choose (true, "Export inflexion and its contents", proposed,
            [safeOwner = SafeOwner (&owner), id] (juce::File file) {
                if (safeOwner == nullptr)
                    return;
                auto& self = *safeOwner->impl;
                auto& doc = self.document;
                const auto result = doc.save (file, id);
                // The document's own file now holds a part of it: the rest must not be dropped unasked later.
                if (result.wasOk() && id != doc.state.rootId && doc.file != juce::File() && isSameFile (file, doc.file))
                {
                    doc.savedRevision = std::numeric_limits<std::uint64_t>::max();
                    doc.notifyChanged();
                }
                self.showFailure (result);
            });
}

void MainComponent::Impl::importDocument()
{
    // The placement under the mouse now: the mouse moves on while the dialog is open.
    const auto point = workspaceView.getPlacementPoint();
    const auto axisId = workspaceView.getPlacementAxisId();
    const auto axisPosition = workspaceView.getPlacementAxisPosition();
    choose (false, "Import an inner inflexion at the last placement point", suggestedFile(),
            [safeOwner = SafeOwner (&owner), point, axisId, axisPosition] (juce::File file) {
                if (safeOwner != nullptr)
                    safeOwner->impl->showFailure (
                        safeOwner->impl->document.importSubtree (file, point, axisId, axisPosition));
            });
}

void MainComponent::Impl::confirmDelete()
{
    if (busy)
        return;
    propertiesPanel.commitPendingEdits();

    const auto& selection = document.selection;
    juce::String kind = "selection", name;
    switch (selection.kind)
    {
        case Selection::Kind::inflexion:
            kind = "inflexion";
            if (const auto* node = document.findNode (selection.id))
                name = node->properties.name;
            break;
        case Selection::Kind::axis:
            kind = "axis";
            if (const auto* axis = document.findAxis (selection.id))
                name = axis->properties.name;
            break;
        case Selection::Kind::edge:
            kind = "edge";
            break;
        case Selection::Kind::none:
            break;
    }
    const auto quoted = name.isEmpty() ? juce::String() : " \"" + name + "\"";
    const auto text =
        (selection.kind == Selection::Kind::inflexion ? "Delete the inflexion" + quoted + " and everything inside it?"
                                                      : "Delete the selected " + kind + quoted + "?") +
        " You can undo this.";

    deletePrompt.setText (text, juce::dontSendNotification);
    setBusy (true);
    deleteModal->setBounds (workspaceView.getLocalBounds());
    deleteModal->setVisible (true);
    deleteModal->toFront (true);
    deleteModal->grabKeyboardFocus();
}

void MainComponent::Impl::showFailure (const juce::Result& result, std::function<void()> then)
{
    if (result.wasOk())
    {
        if (then)
            then();
        return;
    }
    ChoiceBox box;
    box.icon = juce::MessageBoxIconType::WarningIcon;
    box.title = "Kestrovane";
    box.message = result.getErrorMessage();
    if (!then)
    {
        askChoice (box, &owner, nullptr);
        return;
    }
    // Something waits for the box to be read: nothing else may start meanwhile.
    setBusy (true);
    askChoice (box, &owner, [safeOwner = SafeOwner (&owner), then = std::move (then)] (int) {
        if (safeOwner == nullptr)
            return;
        safeOwner->impl->setBusy (false);
        then();
    });
}

bool MainComponent::Impl::saveSettings (const char* failure, std::function<void()> then)
{
    if (settings->saveIfNeeded())
    {
        if (then)
            then();
        return true;
    }
    // Not again when the settings file is closed at quit: nothing is written then. The next change retries.
    settings->setNeedsToBeSaved (false);
    showFailure (juce::Result::fail (failure), std::move (then));
    return false;
}

juce::File MainComponent::Impl::suggestedFile() const
{
    if (document.file != juce::File())
        return document.file;
    // A fresh or minimal account may have no documents folder: a dialog opened on a missing one cannot save.
    auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    if (!folder.isDirectory())
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    return folder.getChildFile ("Untitled.inflexion");
}

void MainComponent::Impl::documentChanged()
{
    if (!replacingDocument)
        workspaceView.documentChanged();
    propertiesPanel.refresh();
    editBar.undoButton.setEnabled (!document.undoStack.empty());
    editBar.redoButton.setEnabled (!document.redoStack.empty());
    syncToolButtons();
    setWindowTitle();
}

void MainComponent::Impl::storeRecentDocuments (std::function<void()> then)
{
    settings->setValue (SettingsKeys::recentDocuments, recentFiles.toString());
    commandsChanged();
    saveSettings ("Could not save Kestrovane's recent documents.", std::move (then));
}

void MainComponent::Impl::storeSidebarSettings()
{
    settings->setValue (SettingsKeys::sidebarOpen, sidebarOpen);
    settings->setValue (SettingsKeys::sidebarPage, propertiesPanel.getPage());
    saveSettings ("Could not save Kestrovane's sidebar settings.");
}
} // namespace kestrovane
