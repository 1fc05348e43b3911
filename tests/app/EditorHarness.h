#pragma once

#include "app/Application.h"
#include "app/MainComponentImpl.h"
#include "tests/support/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace kestrovane
{
struct MainComponentTestAccess
{
    static MainComponent::Impl& impl (MainComponent& c) { return *c.impl; }
};

namespace testing
{
// Runs a program to its end while the message loop keeps going; its exit code, or -1 after the timeout.
inline int runWhilePumping (const juce::StringArray& command, juce::String* output = nullptr, int timeoutMs = 20000)
{
    juce::ChildProcess process;
    if (!process.start (command, juce::ChildProcess::wantStdOut))
        return -1;
    juce::String text;
    pumpUntil (
        [&] {
            char buffer[512];
            for (int n; (n = process.readProcessOutput (buffer, sizeof (buffer))) > 0;)
                text += juce::String::fromUTF8 (buffer, n);
            return !process.isRunning();
        },
        timeoutMs);
    if (output != nullptr)
        *output = text + process.readAllProcessOutput();
    return process.isRunning() ? -1 : (int) process.getExitCode();
}

inline juce::String windowIdOf (juce::Component& window)
{
    return juce::String ((juce::int64) (juce::pointer_sized_int) window.getWindowHandle());
}

// Gives the X window the keyboard focus, asking until the server has done it (there is no window manager).
inline bool focusWindow (juce::Component& window)
{
    const auto id = windowIdOf (window);
    return pumpUntil ([&] {
        juce::String focus;
        runWhilePumping ({ "xdotool", "windowfocus", id });
        runWhilePumping ({ "xdotool", "getwindowfocus" }, &focus);
        return focus.trim() == id;
    });
}

// Keys as xdotool names them ("ctrl+shift+s", several apart by spaces), typed into whatever window has the focus, as a
// user types.
inline void typeKeys (const juce::String& keys)
{
    juce::StringArray command { "xdotool", "key", "--delay", "30" };
    command.addTokens (keys, " ", "");
    EXPECT_EQ (runWhilePumping (command), 0) << keys;
    pumpMessages (60);
}

// Types the keys, then waits for what they should bring about: the server delivers them a little later.
inline bool typeKeysUntil (const juce::String& keys, const std::function<bool()>& effect, int timeoutMs = 5000)
{
    typeKeys (keys);
    return pumpUntil (effect, timeoutMs);
}

// The topmost desktop window of that type that is showing, if any.
template <typename Window> Window* findShowing()
{
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* w = dynamic_cast<Window*> (juce::TopLevelWindow::getTopLevelWindow (i));
            w != nullptr && w->isShowing())
            return w;
    return nullptr;
}

inline juce::Button* findButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == text)
            return b;
        if (auto* b = findButton (*child, text))
            return b;
    }
    return nullptr;
}

/*  The editor's real window, as the application makes it, with a settings file of its own and an empty root
    workspace. The window waits for the workspace's first frame, so that it never closes with the OpenGL
    context half started.
*/
struct Editor
{
    explicit Editor (bool waitForFrame = true)
    {
        // No update feed: the automatic check at start-up reaches nothing and the update command says so.
        ::setenv ("KESTROVANE_UPDATE_FEED", "", 1);
        settingsFolder.getFile().createDirectory();
        window = std::make_unique<MainWindow> (settingsFile());
        if (waitForFrame)
        {
            EXPECT_TRUE (pumpUntil ([this] { return impl().workspaceView.getRenderStatus().wasOk(); }, 30000));
        }
    }

    ~Editor()
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpMessages (50);
        window.reset();
        settingsFolder.getFile().deleteRecursively();
        ::unsetenv ("KESTROVANE_UPDATE_FEED");
    }

    juce::File settingsFile() const { return settingsFolder.getFile().getChildFile ("Kestrovane.settings"); }
    MainComponent& main() { return window->getMainComponent(); }
    MainComponent::Impl& impl() { return MainComponentTestAccess::impl (main()); }
    Document& document() { return impl().document; }

    juce::TemporaryFile settingsFolder;
    std::unique_ptr<MainWindow> window;
};
} // namespace testing
} // namespace kestrovane
