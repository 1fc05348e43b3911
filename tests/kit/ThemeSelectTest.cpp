/*
 * Checks that ThemeSelect and Theme stay in step in both directions. A choice made through the
 * select or by the mouse wheel over its button sets the mode and is reported through onChange,
 * while a mode set directly on Theme moves the select without a report. The fixture fixes the
 * desktop as dark and the mode as dark, so a switch to system changes the mode but not the
 * darkness.
 */
#include "kit/ThemeSelect.h"
#include "kit/Icons.h"
#include "tests/kit/Painting.h"
#include "tests/kit/Pointer.h"

#include <gtest/gtest.h>

namespace
{
using namespace kestrovane::testing;
using Mode = Theme::ThemeMode;

struct CountingListener final : Theme::Listener
{
    // Registration follows the object's lifetime, so a test that stops at a failed assertion still
    // leaves no dangling pointer in Theme.
    CountingListener() { Theme::addListener (this); }
    ~CountingListener() override { Theme::removeListener (this); }
    void themeChanged() override { ++calls; }
    int calls = 0;
};

// The operating system reports dark, the mode starts dark.
class ThemeSelectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reader goes in before the announcement, which makes Theme take up the dark flag, and
        // the mode is set last.
        Theme::setOsDarkReader ([] { return true; });
        Theme::osDarkModeChanged();
        Theme::setMode (Mode::dark);
    }

    void TearDown() override
    {
        // The announcement comes after the reader is reset, so that Theme does not hold on to the
        // darkness this fixture reported.
        Theme::setMode (Mode::system);
        Theme::setOsDarkReader ({});
        Theme::osDarkModeChanged();
    }
};

// A 300 by 200 parent with the button at its centre: 138 + 12 is 150 and 88 + 12 is 100. The
// button is declared before the select because the select is constructed with a reference to it.
struct Stage final : juce::Component
{
    Stage()
    {
        addAndMakeVisible (button);
        button.setIcon (Icons::themeToggle);
        button.setBounds (138, 88, 24, 24);
        select.setIcon (Icons::cog);
        select.attachPopup (this, 1);
        setSize (300, 200);
    }
    LedToolButton button { "Appearance" };
    ThemeSelect select { button };
};
} // namespace

TEST_F (ThemeSelectTest, StartsOnTheCurrentModeWithTheThreeCaptions)
{
    Stage stage;
    EXPECT_EQ (stage.select.getSelect().getSelectedId(), (int) Mode::dark);
    EXPECT_EQ (stage.select.getSelect().getWheel().getCaption(), "Dark");
    const auto& items = stage.select.getSelect().getItems();
    ASSERT_EQ (items.size(), 3u);
    EXPECT_EQ (items[0].text, "Light");
    EXPECT_EQ (items[1].text, "Dark");
    EXPECT_EQ (items[2].text, "System");
}

TEST_F (ThemeSelectTest, ChoosingSystemWhileTheDesktopIsDarkNotifiesOnceAndReportsIt)
{
    Stage stage;
    CountingListener listener;
    std::vector<Mode> reported;
    stage.select.onChange = [&] (Mode m) { reported.push_back (m); };

    stage.select.getSelect().setSelectedId ((int) Mode::system);
    EXPECT_EQ (Theme::getMode(), Mode::system);
    EXPECT_TRUE (Theme::isDark());
    EXPECT_EQ (listener.calls, 1) << "the mode changed, the darkness did not";
    EXPECT_EQ (reported, (std::vector<Mode> { Mode::system }));

    // Neither call may notify or report: the first repeats the current mode, and 7 lies outside
    // the three items.
    stage.select.applyIndex ((int) Mode::system);
    stage.select.applyIndex (7);
    EXPECT_EQ (listener.calls, 1) << "the current mode again changes nothing";
    EXPECT_EQ (reported.size(), 1u);
}

TEST_F (ThemeSelectTest, ANotchOnTheButtonPicksTheNextMode)
{
    Stage stage;
    TestWindow window (stage, 300, 200);
    Pointer pointer (window);
    std::vector<Mode> reported;
    stage.select.onChange = [&] (Mode m) { reported.push_back (m); };

    // The point (12, 12) is the middle of the 24 px button. A negative notch steps from Dark to
    // System, and the two positive ones go back through Dark to Light, each step reported.
    pointer.wheel (stage.button, { 12.0f, 12.0f }, -Pointer::x11Notch);
    EXPECT_EQ (Theme::getMode(), Mode::system);
    pointer.wheel (stage.button, { 12.0f, 12.0f }, Pointer::x11Notch);
    pointer.wheel (stage.button, { 12.0f, 12.0f }, Pointer::x11Notch);
    EXPECT_EQ (Theme::getMode(), Mode::light);
    EXPECT_EQ (reported, (std::vector<Mode> { Mode::system, Mode::dark, Mode::light }));
}

TEST_F (ThemeSelectTest, AModeSetElsewhereTurnsTheWheelWithoutReportingIt)
{
    Stage stage;
    int reported = 0;
    stage.select.onChange = [&] (Mode) { ++reported; };

    // The mode changes behind the select's back, so it has to follow as a listener; a report here
    // would present an outside change as the user's choice.
    Theme::setMode (Mode::light);
    EXPECT_EQ (stage.select.getSelect().getSelectedId(), (int) Mode::light);
    EXPECT_EQ (stage.select.getSelect().getWheel().getSelectedIndex(), 0);
    EXPECT_EQ (stage.select.getSelect().getWheel().getCaption(), "Light");
    EXPECT_EQ (reported, 0);
    EXPECT_EQ (Theme::getMode(), Mode::light);
}
