#pragma once

#include "kit/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace kestrovane
{
/*  The content of the main window: the whole running editor. It holds the JUCE interfaces that must sit
    on a component (menu-bar model, command target, file drop target) and keeps everything else in its
    Impl: the settings, the recent documents, the document, the workspace view, the inspector, the
    toolbars and bars, the commands and menus, the dialogs and, created last and destroyed first, the
    self-updater. Message thread only.
*/
class MainComponent : public juce::Component,
                      public juce::MenuBarModel,
                      public juce::ApplicationCommandTarget,
                      public juce::FileDragAndDropTarget,
                      public Theme::Listener
{
public:
    // An empty file selects the default settings location.
    explicit MainComponent (const juce::File& settingsFile);
    ~MainComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int index, const juce::String& name) override;
    void menuItemSelected (int itemId, int topLevelMenuIndex) override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override;
    bool perform (const InvocationInfo& info) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void themeChanged() override;

    // Asks the unsaved-changes guard and calls quit when the user may go on. While a question, a dialog
    // or the user's update holds the editor, the request waits for it; a check or download is cancelled.
    // A request while one waits or is being asked is the same request and is dropped. underWay, when
    // given, hears true now and false once the request is dropped without quitting (the user stayed).
    void requestQuit (std::function<void()> quit, std::function<void (bool underWay)> underWay = nullptr);
    // Opens the document after the unsaved-changes guard, once nothing holds the editor.
    void openDocument (const juce::File& file);

    juce::ApplicationCommandManager& getCommandManager();

    struct Impl;

private:
    friend struct MainComponentTestAccess;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
} // namespace kestrovane
