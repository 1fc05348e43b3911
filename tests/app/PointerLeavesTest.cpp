#include "tests/app/EditorHarness.h"
#include "tests/app/ScreenCapture.h"
#include "tests/app/Screenshots.h"

#include <gtest/gtest.h>

// A tooltip leaves with the pointer when it leaves the window with no move inside it (warped out). In the
// editor's real window, with the pointer moved by xdotool.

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
    // Takes the pointer away from the point of the window.
    std::function<void (juce::Rectangle<int> window, juce::Point<int> at)> leave;
};

const Leaving leavings[] = {
    { "warped-out",
      [] (juce::Rectangle<int> window, juce::Point<int>) {
          movePointer ({ window.getRight() + 60, window.getCentreY() });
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

            way.leave (editor.window->getScreenBounds(), button);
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
} // namespace
} // namespace kestrovane::testing
