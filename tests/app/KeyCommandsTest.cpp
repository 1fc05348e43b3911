#include "app/AppSettings.h"
#include "tests/app/EditorHarness.h"
#include "tests/app/WindowSystemConnection.h"
#include "tests/workspace/WorkspaceViewTestAccess.h"

#include <gtest/gtest.h>

// Every command from its key, typed with xdotool into the editor's real window as a user types, each with
// what the user sees change: a tool lit, a page shown, a dialog, menu or box on screen, the title, a tick.
// The commands without a key are chosen from the in-window menu with the keyboard.

namespace kestrovane::testing
{
namespace
{
bool ticked (MainComponent& main, int id)
{
    juce::ApplicationCommandInfo info (id);
    main.getCommandInfo (id, info);
    return (info.flags & juce::ApplicationCommandInfo::isTicked) != 0;
}

bool active (MainComponent& main, int id)
{
    juce::ApplicationCommandInfo info (id);
    main.getCommandInfo (id, info);
    return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
}

struct KeyCommands : ::testing::Test
{
    Editor editor;
    MainComponent::Impl& impl = editor.impl();
    Document& document = editor.document();

    void SetUp() override
    {
        Theme::setMode (Theme::ThemeMode::light);
        ASSERT_TRUE (focusWindow (*editor.window));
    }

    void TearDown() override { Theme::setMode (Theme::ThemeMode::light); }

    juce::String title() const { return editor.window->getName(); }

    void waitForSlide()
    {
        pumpUntil ([this] { return !impl.slide.isSliding(); }, 3000);
        pumpMessages (50);
    }

    juce::String settingsValue (const char* key) { return openSettingsFile (editor.settingsFile())->getValue (key); }

    // Runs on the workspace's render thread, and waits for it there.
    void onRenderThread (std::function<void (juce::OpenGLContext&)> work)
    {
        auto done = std::make_shared<juce::WaitableEvent>();
        WorkspaceViewTestAccess::impl (impl.workspaceView)
            .openGLContext.executeOnGLThread (
                [work, done] (juce::OpenGLContext& context) {
                    work (context);
                    done->signal();
                },
                false);
        EXPECT_TRUE (done->wait (5000));
    }

    // The chooser opened by the last key, closed again without a choice.
    void expectChooser (const juce::String& dialogTitle)
    {
        ASSERT_TRUE (pumpUntil ([] { return findShowing<juce::FileChooserDialogBox>() != nullptr; }, 5000));
        auto* box = findShowing<juce::FileChooserDialogBox>();
        EXPECT_EQ (box->getName(), dialogTitle);
        EXPECT_TRUE (impl.busy);
        EXPECT_FALSE (active (editor.main(), CommandIDs::save));
        findButton (*box, "Cancel")->triggerClick();
        EXPECT_TRUE (pumpUntil ([this] { return !impl.busy; }, 5000));
        ASSERT_TRUE (focusWindow (*editor.window));
    }
};

TEST_F (KeyCommands, ToolsAppearanceAndSidebarRightAfterStartUp)
{
    // Nothing inside the window has been clicked: the keys arrive at the window itself.
    const struct
    {
        const char* keys;
        int tool;
        LedToolButton* button;
    } tools[] = {
        { "w", 5, impl.panButton },          { "r", 6, impl.zoomButton },           { "e", 7, impl.rotateButton },
        { "p", 4, impl.stylePainterButton }, { "ctrl+1", 1, impl.inflexionButton }, { "ctrl+2", 2, impl.axisButton },
        { "ctrl+3", 3, impl.edgeButton },    { "q", 0, impl.interactButton }
    };
    for (const auto& t : tools)
    {
        SCOPED_TRACE (t.keys);
        EXPECT_TRUE (typeKeysUntil (t.keys, [&] { return (int) impl.workspaceView.getTool() == t.tool; }));
        EXPECT_TRUE (t.button->isLedOn());
        EXPECT_EQ (impl.doneBar.isVisible(), t.tool >= 1 && t.tool <= 3);
        EXPECT_EQ (impl.doneBar.doneButton.isVisible(), t.tool >= 1 && t.tool <= 3);
        EXPECT_EQ (ticked (editor.main(), CommandIDs::interactTool), t.tool == 0);
    }

    const struct
    {
        const char* keys;
        Theme::ThemeMode mode;
        int command;
    } modes[] = { { "ctrl+alt+2", Theme::ThemeMode::dark, CommandIDs::darkAppearance },
                  { "ctrl+alt+3", Theme::ThemeMode::system, CommandIDs::systemAppearance },
                  { "ctrl+alt+1", Theme::ThemeMode::light, CommandIDs::lightAppearance } };
    for (const auto& m : modes)
    {
        SCOPED_TRACE (m.keys);
        EXPECT_TRUE (typeKeysUntil (m.keys, [&] { return Theme::getMode() == m.mode; }));
        EXPECT_EQ (Theme::loadMode ("kestrovane"), m.mode);
        EXPECT_EQ (editor.window->getBackgroundColour(), Theme::background());
        EXPECT_TRUE (ticked (editor.main(), m.command));
    }

    // The sidebar: its toggle keeps the page; a page key opens on its page, or closes when it is shown.
    ASSERT_TRUE (impl.sidebarOpen);
    EXPECT_TRUE (typeKeysUntil ("backslash", [&] { return !impl.sidebarOpen; }));
    waitForSlide();
    EXPECT_FALSE (impl.propertiesPanel.isVisible());
    EXPECT_FALSE (impl.dataPageButton->getToggleState());
    EXPECT_EQ (settingsValue (SettingsKeys::sidebarOpen), "0");

    EXPECT_TRUE (typeKeysUntil ("alt+s", [&] { return impl.sidebarOpen; }));
    waitForSlide();
    EXPECT_TRUE (impl.propertiesPanel.isVisible());
    EXPECT_EQ (impl.propertiesPanel.getPage(), 1);
    EXPECT_TRUE (impl.stylePageButton->isLedOn());
    EXPECT_TRUE (ticked (editor.main(), CommandIDs::styleProperties));
    EXPECT_EQ (settingsValue (SettingsKeys::sidebarPage), "1");

    EXPECT_TRUE (typeKeysUntil ("alt+d", [&] { return impl.propertiesPanel.getPage() == 0; }));
    EXPECT_TRUE (impl.dataPageButton->getToggleState());
    EXPECT_TRUE (ticked (editor.main(), CommandIDs::dataProperties));
    EXPECT_TRUE (typeKeysUntil ("alt+d", [&] { return !impl.sidebarOpen; }));
    waitForSlide();
    EXPECT_FALSE (impl.propertiesPanel.isVisible());
    EXPECT_TRUE (typeKeysUntil ("backslash", [&] { return impl.sidebarOpen; }));
    waitForSlide();
    EXPECT_TRUE (impl.propertiesPanel.isVisible());
    EXPECT_EQ (impl.propertiesPanel.getPage(), 0);
}

// A key that reaches the editor's X connection while the message thread waits there for an answer of its own
// is read off the connection with that answer, into Xlib's queue, and the connection then shows no new data.
// It is acted on all the same, with no further input to bring it out: read so by the pointer query that the
// tooltip's and the desktop's polls make, and by the window state read that a window's move makes.
TEST_F (KeyCommands, AKeyReadOffTheConnectionByTheEditorsOwnRequestIsActedOn)
{
    const struct
    {
        const char* reader;
        std::function<void()> read;
        const char* key;
        int tool;
    } cases[] = {
        { "pointer query", [] { juce::Desktop::getMousePosition(); }, "w", 5 },
        { "window state", [this] { editor.window->getPeer()->isMinimised(); }, "r", 6 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reader);
        // No frame has just been drawn, whose presenting would read the connection too.
        ASSERT_TRUE (pumpUntil ([&] { return !impl.inputWake.isWatching(); }, 5000));
        pumpMessages (100);
        // Typed while the loop stands still, so that the key waits on the connection.
        juce::ChildProcess xdotool;
        ASSERT_TRUE (xdotool.start (juce::StringArray { "xdotool", "key", c.key }));
        ASSERT_TRUE (xdotool.waitForProcessToFinish (10000));
        juce::Thread::sleep (100);
        c.read();
        EXPECT_TRUE (pumpUntil ([&] { return (int) impl.workspaceView.getTool() == c.tool; }, 3000));
    }
}

// The workspace's render thread never reads the window's key and mouse events off the X connection that JUCE's
// loop sleeps on. Read there into Xlib's queue, they waited unseen, for the next input or for seconds, whenever
// the loop had just looked at the queue or was asleep in poll(). Its calls that wait for the server are made
// while a key waits on the connection and the message thread stands still: the key is still there for the
// loop, and acted on.
TEST_F (KeyCommands, TheRenderThreadLeavesTheWindowsInputOnTheLoopsConnection)
{
    const struct
    {
        const char* call;
        std::function<void (juce::OpenGLContext&)> work;
        const char* key;
        int tool;
    } cases[] = {
        { "context made current", [] (juce::OpenGLContext& c) { c.makeActive(); }, "w", 5 },
        { "frame presented",
          [] (juce::OpenGLContext& c) {
              c.makeActive();
              juce::gl::glClear (juce::gl::GL_COLOR_BUFFER_BIT);
              c.swapBuffers();
              juce::gl::glFinish();
          },
          "r", 6 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.call);
        pumpMessages (300);
        juce::ChildProcess xdotool;
        ASSERT_TRUE (xdotool.start (juce::StringArray { "xdotool", "key", c.key }));
        ASSERT_TRUE (xdotool.waitForProcessToFinish (10000));
        juce::Thread::sleep (100);
        ASSERT_TRUE (windowSystemConnection().unreadData) << "the key did not reach the connection";
        onRenderThread (c.work);
        const auto after = windowSystemConnection();
        EXPECT_TRUE (after.unreadData);
        EXPECT_EQ (after.queuedEvents, 0);
        EXPECT_TRUE (pumpUntil ([&] { return (int) impl.workspaceView.getTool() == c.tool; }, 3000));
    }
}

TEST_F (KeyCommands, EditsNavigationAndCamera)
{
    const auto child = document.addInflexion ({ 4.0, 0.0, 0.0 }, {}, 0.0);
    ASSERT_TRUE (child.isNotEmpty());
    EXPECT_EQ (title(), "Untitled * - Kestrovane");
    EXPECT_TRUE (impl.editBar.undoButton.isEnabled());

    EXPECT_TRUE (typeKeysUntil ("ctrl+z", [&] { return document.findNode (child) == nullptr; }));
    EXPECT_TRUE (impl.editBar.redoButton.isEnabled());
    ASSERT_TRUE (typeKeysUntil ("ctrl+shift+z", [&] { return document.findNode (child) != nullptr; }));

    document.select ({ Selection::Kind::inflexion, child });
    EXPECT_TRUE (typeKeysUntil ("ctrl+BackSpace", [&] { return document.findNode (child) == nullptr; }));
    ASSERT_TRUE (typeKeysUntil ("ctrl+z", [&] { return document.findNode (child) != nullptr; }));

    document.select ({ Selection::Kind::inflexion, child });
    EXPECT_TRUE (typeKeysUntil ("ctrl+Return", [&] { return document.workspaceId == child; }));
    EXPECT_TRUE (typeKeysUntil ("ctrl+Up", [&] { return document.workspaceId == document.state.rootId; }));
    pumpUntil ([&] { return impl.workspaceView.getControlHints().size() > 0; }, 3000);

    // Focus moves the pivot to the selection, keeping the zoom; Reset view brings the camera home.
    document.select ({ Selection::Kind::inflexion, child });
    const auto before = impl.workspaceView.captureView();
    EXPECT_TRUE (typeKeysUntil ("f", [&] { return std::abs (impl.workspaceView.captureView().pivot.x - 4.0) < 1e-6; }));
    const auto focused = impl.workspaceView.captureView();
    EXPECT_DOUBLE_EQ (focused.zoom, before.zoom);
    EXPECT_TRUE (typeKeysUntil ("h", [&] { return std::abs (impl.workspaceView.captureView().pivot.x) < 1e-6; }));
    const auto home = impl.workspaceView.captureView();
    EXPECT_DOUBLE_EQ (home.yaw, DocumentView().yaw);
}

TEST_F (KeyCommands, MenusDialogsAndTheCommandsWithoutKeys)
{
    const struct
    {
        const char* keys;
        int category;
    } menus[] = { { "alt+f", 0 }, { "alt+t", 1 }, { "alt+w", 2 }, { "alt+v", 3 }, { "alt+h", 4 } };
    for (const auto& m : menus)
    {
        SCOPED_TRACE (m.keys);
        EXPECT_TRUE (typeKeysUntil (m.keys, [&] { return impl.menuModal->isShowing(); }));
        EXPECT_EQ (impl.menuModal->getCurrentCategory(), m.category);
        EXPECT_EQ (impl.menuModal->getBounds(), impl.workspaceView.getLocalBounds());
        EXPECT_TRUE (typeKeysUntil ("Escape", [&] { return !impl.menuModal->isVisible(); }));
    }

    // Snap to Axis, Edge labels and Axis labels have no key: the View menu's rows, chosen with the keyboard.
    const struct
    {
        const char* keys;
        int command;
        const char* setting;
    } toggles[] = { { "alt+v Down Return", CommandIDs::snapToAxis, SettingsKeys::snapToAxis },
                    { "alt+v Down Down Return", CommandIDs::edgeLabels, SettingsKeys::edgeLabels },
                    { "alt+v Down Down Down Return", CommandIDs::axisLabels, SettingsKeys::axisLabels } };
    for (const auto& t : toggles)
    {
        SCOPED_TRACE (t.keys);
        const auto was = ticked (editor.main(), t.command);
        EXPECT_TRUE (typeKeysUntil (t.keys, [&] { return ticked (editor.main(), t.command) != was; }));
        EXPECT_FALSE (impl.menuModal->isVisible());
        EXPECT_EQ (settingsValue (t.setting), was ? "0" : "1");
    }
    EXPECT_FALSE (impl.workspaceView.getSnapToAxis());
    EXPECT_TRUE (impl.edgeLabelsButton->isLedOn());
    EXPECT_TRUE (impl.axisLabelsButton->getToggleState());

    // The controls dialog blocks every command until Escape closes it.
    EXPECT_TRUE (typeKeysUntil ("ctrl+slash", [&] { return impl.controlsModal->isShowing(); }));
    EXPECT_TRUE (impl.busy);
    EXPECT_FALSE (typeKeysUntil (
        "w", [&] { return (int) impl.workspaceView.getTool() != 0; }, 500));
    EXPECT_TRUE (typeKeysUntil ("Escape", [&] { return !impl.controlsModal->isVisible(); }));
    EXPECT_FALSE (impl.busy);
    EXPECT_TRUE (typeKeysUntil ("w", [&] { return (int) impl.workspaceView.getTool() == 5; }));
    EXPECT_TRUE (typeKeysUntil ("q", [&] { return (int) impl.workspaceView.getTool() == 0; }));
}

TEST_F (KeyCommands, FilesRecentDocumentsNewAndUpdates)
{
    juce::TemporaryFile saved (".inflexion");
    ASSERT_TRUE (document.save (saved.getFile()).wasOk());
    document.reset();
    editor.main().openDocument (saved.getFile());
    EXPECT_EQ (title(), saved.getFile().getFileNameWithoutExtension() + " - Kestrovane");
    ASSERT_EQ (impl.recentFiles.getNumFiles(), 1);

    const auto child = document.addInflexion ({ 3.0, 0.0, 0.0 }, {}, 0.0);
    EXPECT_TRUE (title().contains (" * - "));
    EXPECT_TRUE (typeKeysUntil ("ctrl+s", [&] { return !document.hasUnsavedChanges(); }));
    EXPECT_EQ (title(), saved.getFile().getFileNameWithoutExtension() + " - Kestrovane");
    EXPECT_TRUE (saved.getFile().loadFileAsString().contains (child));

    typeKeys ("ctrl+shift+s");
    expectChooser ("Save workspace");
    typeKeys ("ctrl+o");
    expectChooser ("Open inflexion as workspace");
    typeKeys ("ctrl+shift+i");
    expectChooser ("Import an inner inflexion at the last placement point");
    typeKeys ("ctrl+shift+e");
    expectChooser ("Export inflexion and its contents");

    // Clear Recent Documents has no key: the File menu's last row.
    EXPECT_TRUE (active (editor.main(), CommandIDs::clearRecentDocuments));
    EXPECT_TRUE (typeKeysUntil ("alt+f", [&] { return impl.menuModal->isShowing(); }));
    EXPECT_TRUE (typeKeysUntil ("Down Down Down Down Down Down Down Down Return",
                                [&] { return impl.recentFiles.getNumFiles() == 0; }));
    EXPECT_EQ (settingsValue (SettingsKeys::recentDocuments), "");
    EXPECT_FALSE (active (editor.main(), CommandIDs::clearRecentDocuments));

    // New with unsaved changes asks first; Escape is Cancel and keeps the document.
    document.addInflexion ({ -3.0, 0.0, 0.0 }, {}, 0.0);
    ASSERT_TRUE (typeKeysUntil ("ctrl+n", [] { return findShowing<juce::AlertWindow>() != nullptr; }));
    auto* box = findShowing<juce::AlertWindow>();
    EXPECT_EQ (box->getName(), "Save this workspace?");
    EXPECT_TRUE (box->isOnDesktop());
    EXPECT_TRUE (impl.busy);
    ASSERT_TRUE (focusWindow (*box));
    EXPECT_TRUE (typeKeysUntil ("Escape", [] { return findShowing<juce::AlertWindow>() == nullptr; }));
    EXPECT_FALSE (impl.busy);
    EXPECT_EQ (document.findNode (document.state.rootId)->children.size(), 2u);
    ASSERT_TRUE (focusWindow (*editor.window));

    // A clean document is replaced at once.
    EXPECT_TRUE (typeKeysUntil ("ctrl+s", [&] { return !document.hasUnsavedChanges(); }));
    EXPECT_TRUE (typeKeysUntil ("ctrl+n", [&] { return document.getWorkspaceNode().children.empty(); }));
    EXPECT_EQ (document.file, juce::File());
    EXPECT_EQ (title(), "Untitled - Kestrovane");

    // Without a feed the update command says that updates are not configured, in a box of its own.
    ASSERT_TRUE (typeKeysUntil ("ctrl+shift+u", [] { return findShowing<juce::AlertWindow>() != nullptr; }));
    box = findShowing<juce::AlertWindow>();
    EXPECT_EQ (box->getName(), "Kestrovane updates");
    EXPECT_TRUE (box->isOnDesktop());
    ASSERT_TRUE (focusWindow (*box));
    EXPECT_TRUE (typeKeysUntil ("Escape", [] { return findShowing<juce::AlertWindow>() == nullptr; }));
}
} // namespace
} // namespace kestrovane::testing
