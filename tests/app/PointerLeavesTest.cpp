#include "tests/app/AnotherClientWindow.h"
#include "tests/app/EditorHarness.h"
#include "tests/app/ScreenCapture.h"
#include "tests/app/Screenshots.h"
#include "tests/workspace/WorkspaceViewTestAccess.h"

#include <gtest/gtest.h>

// A tooltip and the workspace's hover label leave with the pointer when it leaves the window with no move inside
// it: warped out, or another program's window mapped under it. In the editor's real window, with the pointer
// moved by xdotool.

namespace kestrovane::testing
{
namespace
{
void movePointer (juce::Point<int> screen)
{
    runWhilePumping ({ "xdotool", "mousemove", juce::String (screen.x), juce::String (screen.y) });
}

// Moves onto the point with a step before it, as a hand brings the pointer there.
void bringPointerTo (juce::Point<int> screen)
{
    movePointer (screen + juce::Point<int> (-6, 0));
    pumpMessages (60);
    movePointer (screen);
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (!a.isValid() || !b.isValid() || a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

struct Leaving
{
    const char* name;
    // Takes the pointer away from the point of the window; a window it maps stays until the case is done.
    std::function<std::unique_ptr<AnotherClientWindow> (juce::Rectangle<int> window, juce::Point<int> at)> leave;
};

const Leaving leavings[] = {
    { "warped-out",
      [] (juce::Rectangle<int> window, juce::Point<int>) {
          movePointer ({ window.getRight() + 60, window.getCentreY() });
          return std::unique_ptr<AnotherClientWindow>();
      } },
    // The pointer does not move: a small window of another program appears right under it.
    { "window-mapped-over",
      [] (juce::Rectangle<int>, juce::Point<int> at) {
          auto cover = std::make_unique<AnotherClientWindow> (juce::Rectangle<int> (16, 16).withCentre (at),
                                                              juce::Colour (0xffd03060));
          EXPECT_TRUE (cover->isMapped());
          return cover;
      } },
};

struct PointerLeaves : ::testing::Test
{
    void TearDown() override { Theme::setMode (Theme::ThemeMode::light); }

    // A window placed where the screen has room right of it for the pointer to go.
    static void place (Editor& editor) { editor.window->setBounds (40, 40, 1200, 800); }

    static void shoot (Editor& editor, const juce::String& name, Theme::ThemeMode mode)
    {
        const auto screen = captureScreen (editor.window->getScreenBounds().expanded (0, 40));
        ASSERT_TRUE (screen.isValid());
        saveScreenshot (screen, "app-" + name + "-" + appearanceName (mode) + ".png");
    }
};

TEST_F (PointerLeaves, ATooltipGoesHoweverThePointerLeaves)
{
    for (const auto mode : { Theme::ThemeMode::light, Theme::ThemeMode::dark })
    {
        Theme::setMode (mode);
        Editor editor;
        place (editor);
        auto& impl = editor.impl();
        pumpMessages (300);
        for (const auto& way : leavings)
        {
            SCOPED_TRACE (juce::String (way.name) + " " + appearanceName (mode));
            const auto button = impl.panButton->getScreenBounds().getCentre();
            bringPointerTo (button);
            ASSERT_TRUE (pumpUntil ([&] { return impl.tooltipWindow.isShowing(); }, 5000));
            // At rest with the tip shown, until the tip's poll has nothing left to look for and sleeps.
            pumpMessages (800);
            ASSERT_TRUE (impl.tooltipWindow.isShowing());
            const auto tipArea = impl.tooltipWindow.getScreenBounds();
            const auto withTip = captureScreen (tipArea);
            shoot (editor, juce::String ("tooltip-shown-") + way.name, mode);

            const auto cover = way.leave (editor.window->getScreenBounds(), button);
            // What the tip covered is the editor's, not the other window's.
            EXPECT_FALSE (cover != nullptr && cover->getArea().intersects (tipArea));
            EXPECT_TRUE (pumpUntil ([&] { return !impl.tooltipWindow.isShowing(); }, 3000));
            // The screen shows what lies under the tip again.
            EXPECT_TRUE (pumpUntil ([&] { return !samePixels (captureScreen (tipArea), withTip); }, 3000));
            // The server clears the uncovered area to the window's background at once; the picture is taken
            // once the editor has drawn it again.
            pumpMessages (600);
            shoot (editor, juce::String ("tooltip-gone-") + way.name, mode);
        }
    }
}

// The label naming the inflexion under the pointer (Interact) goes with the pointer as the tip does.
TEST_F (PointerLeaves, AHoverLabelGoesHoweverThePointerLeaves)
{
    for (const auto mode : { Theme::ThemeMode::light, Theme::ThemeMode::dark })
    {
        Theme::setMode (mode);
        Editor editor;
        place (editor);
        auto& view = editor.impl().workspaceView;
        auto& viewImpl = WorkspaceViewTestAccess::impl (view);
        const auto child = editor.document().addInflexion ({}, {}, 0.0);
        ASSERT_TRUE (child.isNotEmpty());
        editor.document().select ({});
        ASSERT_TRUE (focusWindow (*editor.window));
        ASSERT_TRUE (typeKeysUntil ("q", [&] { return view.getTool() == Tool::interact; }));
        const auto labelShown = [&] {
            const auto list = viewImpl.currentCallouts();
            return list != nullptr && list->size() == 1 && list->front().labelShown &&
                   list->front().title == juce::String ("Inflexion");
        };
        for (const auto& way : leavings)
        {
            SCOPED_TRACE (juce::String (way.name) + " " + appearanceName (mode));
            const auto centre = viewImpl.projection().toScreen (editor.document().findNode (child)->position);
            const auto at = view.localPointToGlobal (centre.toFloat()).roundToInt();
            bringPointerTo (at);
            ASSERT_TRUE (pumpUntil (labelShown, 5000));
            pumpMessages (300);
            shoot (editor, juce::String ("hover-label-shown-") + way.name, mode);

            const auto cover = way.leave (editor.window->getScreenBounds(), at);
            EXPECT_TRUE (pumpUntil ([&] { return viewImpl.calloutAnimations.empty(); }, 3000));
            EXPECT_TRUE (viewImpl.currentCallouts() == nullptr || viewImpl.currentCallouts()->empty());
            pumpMessages (600);
            shoot (editor, juce::String ("hover-label-gone-") + way.name, mode);
        }
    }
}
} // namespace
} // namespace kestrovane::testing
