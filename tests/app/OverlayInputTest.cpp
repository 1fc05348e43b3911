#include "tests/app/EditorHarness.h"
#include "tests/app/Screenshots.h"
#include "tests/workspace/WindowCapture.h"

#include <gtest/gtest.h>

// A shown overlay owns the input: the wheel over it and the keys it does not use never reach the workspace or
// the window's commands behind it. Real pointer and keyboard (xdotool) in the editor's window.

namespace kestrovane::testing
{
namespace
{
juce::String focusedName()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return focused == nullptr ? juce::String ("nothing focused") : juce::String (typeid (*focused).name());
}

struct Behind
{
    Document::State state;
    Tool tool;
    DocumentView view;
};

struct OverlayInput : ::testing::Test
{
    Editor editor;
    MainComponent::Impl& impl = editor.impl();
    Document& document = editor.document();
    WorkspaceView& view = impl.workspaceView;
    juce::String child;

    void SetUp() override
    {
        Theme::setMode (Theme::ThemeMode::light);
        child = document.addInflexion ({ 3.0, 0.0, 0.0 }, {}, 0.0);
        ASSERT_TRUE (child.isNotEmpty());
        document.select ({ Selection::Kind::inflexion, child });
        ASSERT_TRUE (focusWindow (*editor.window));
        // The server's focus reaches the window's peer a little later; an overlay opened before that would not
        // get the keyboard (as one opened by a click or key always does).
        ASSERT_TRUE (pumpUntil ([&] { return editor.window->getPeer()->isFocused(); }, 5000));
    }

    void TearDown() override { Theme::setMode (Theme::ThemeMode::light); }

    Behind behind() { return { document.state, view.getTool(), view.captureView() }; }

    void expectUnchanged (const Behind& before)
    {
        EXPECT_EQ (document.state, before.state) << "the document changed";
        EXPECT_EQ (document.undoStack.size(), 1u);
        EXPECT_EQ (view.getTool(), before.tool);
        const auto now = view.captureView();
        EXPECT_DOUBLE_EQ (now.yaw, before.view.yaw);
        EXPECT_DOUBLE_EQ (now.pitch, before.view.pitch);
        EXPECT_DOUBLE_EQ (now.zoom, before.view.zoom);
        EXPECT_TRUE (now.pan == before.view.pan);
    }

    // Wheel turns over the middle of the view, where the overlay's box is, once the pointer is seen there (without
    // a window manager the first events can reach the root window instead).
    void wheelOverTheMiddle (juce::Component& overlay)
    {
        const auto centre = view.localPointToGlobal (view.getLocalBounds().getCentre());
        const juce::StringArray move { "xdotool", "mousemove", juce::String (centre.x), juce::String (centre.y) };
        for (int attempt = 0; attempt < 10 && !overlay.isMouseOver (true); ++attempt)
        {
            runWhilePumping (move);
            pumpUntil ([&] { return overlay.isMouseOver (true); }, 1000);
        }
        EXPECT_TRUE (overlay.isMouseOver (true));
        EXPECT_EQ (runWhilePumping ({ "xdotool", "click", "--repeat", "4", "--delay", "40", "4" }), 0);
        pumpMessages (300);
    }

    void screenshots (const juce::String& name)
    {
        for (const auto mode : { Theme::ThemeMode::light, Theme::ThemeMode::dark })
        {
            Theme::setMode (mode);
            pumpMessages (400);
            saveScreenshot (captureWindow (*editor.window),
                            "app-overlay-" + name + "-" + appearanceName (mode) + ".png");
        }
        Theme::setMode (Theme::ThemeMode::light);
    }
};

TEST_F (OverlayInput, TheDeleteConfirmationKeepsTheWheelAndUndo)
{
    // The trash button's question.
    impl.confirmDelete();
    ASSERT_TRUE (pumpUntil ([&] { return impl.deleteModal->isShowing(); }));
    EXPECT_TRUE (impl.deleteModal->hasKeyboardFocus (true)) << focusedName();
    const auto before = behind();
    wheelOverTheMiddle (*impl.deleteModal);
    typeKeys ("ctrl+z");
    typeKeys ("ctrl+1");
    pumpMessages (300);
    expectUnchanged (before);
    EXPECT_NE (document.findNode (child), nullptr);
    EXPECT_TRUE (impl.deleteModal->isShowing());

    // Its own keys still work: Escape cancels, and the window's keys reach the commands again.
    // After earlier windows of this program the window can take the keyboard back from the box as the pointer
    // arrives (the commands stay blocked meanwhile); the box's own key is what is checked here.
    if (!impl.deleteModal->hasKeyboardFocus (true))
        impl.deleteModal->grabKeyboardFocus();
    EXPECT_TRUE (typeKeysUntil ("Escape", [&] { return !impl.deleteModal->isVisible(); })) << focusedName();
    EXPECT_TRUE (typeKeysUntil ("ctrl+z", [&] { return document.findNode (child) == nullptr; }));

    document.redo();
    document.select ({ Selection::Kind::inflexion, child });
    impl.confirmDelete();
    ASSERT_TRUE (pumpUntil ([&] { return impl.deleteModal->isShowing(); }));
    screenshots ("delete-confirmation");
    impl.deleteModal->onDismiss();
}

TEST_F (OverlayInput, TheInWindowMenuKeepsTheWheelAndTheToolKeys)
{
    ASSERT_TRUE (typeKeysUntil ("alt+t", [&] { return impl.menuModal->isShowing(); }));
    const auto before = behind();
    wheelOverTheMiddle (*impl.menuModal);
    typeKeys ("ctrl+3");
    typeKeys ("w");
    typeKeys ("ctrl+z");
    pumpMessages (300);
    expectUnchanged (before);
    EXPECT_TRUE (impl.menuModal->isShowing());

    // The list's own keys still work, and Escape closes the menu.
    EXPECT_TRUE (typeKeysUntil ("Down", [&] { return impl.menuModal->getList().getHoverRow() >= 0; }));
    EXPECT_TRUE (typeKeysUntil ("Escape", [&] { return !impl.menuModal->isVisible(); }));
    EXPECT_TRUE (typeKeysUntil ("ctrl+3", [&] { return view.getTool() == Tool::edge; }));

    ASSERT_TRUE (typeKeysUntil ("alt+t", [&] { return impl.menuModal->isShowing(); }));
    screenshots ("menu");
    impl.menuModal->onClose();
}
} // namespace
} // namespace kestrovane::testing
