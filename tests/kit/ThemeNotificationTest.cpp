/*
 * Checks when Theme calls its listeners: once when the mode or the effective darkness changes, and
 * not at all otherwise. Theme is static state shared by these tests, so the fixture swaps the
 * desktop's flag for a plain bool and resets the mode afterwards. Each test settles flag and mode
 * through start(), which registers a listener last, then triggers changes and compares call
 * counts. The later tests also alter the listener list, twice from inside a running notification.
 */
#include "kit/Theme.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using Mode = Theme::ThemeMode;

struct RecordingListener final : Theme::Listener
{
    void themeChanged() override
    {
        ++calls;
        if (onChange)
            onChange();
    }

    int calls = 0;
    std::function<void()> onChange;
};

// Stands in for the operating system's dark-mode flag, so each case decides what the desktop reports.
class ThemeNotification : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The lambda reads osDark through this fixture, so assigning osDark does nothing until
        // Theme reads the flag again.
        Theme::setOsDarkReader ([this] { return osDark; });
        Theme::setMode (Mode::system);
        Theme::osDarkModeChanged();
    }

    void TearDown() override
    {
        // The installed lambda points into this fixture, so it must be gone before the fixture is
        // destroyed.
        Theme::setOsDarkReader ({});
        Theme::setMode (Mode::system);
    }

    // Puts Theme into the given mode with the given OS flag, then listens.
    void start (Mode mode, bool dark, RecordingListener& listener)
    {
        // The listener joins last, so notifications caused by these setup steps are not counted
        // and calls starts at 0.
        osDark = dark;
        Theme::osDarkModeChanged();
        Theme::setMode (mode);
        Theme::addListener (&listener);
    }

    bool osDark = false;
};
} // namespace

TEST_F (ThemeNotification, SetModeNotifiesOnlyWhenTheModeOrTheDarknessChanges)
{
    struct Case
    {
        Mode from;
        bool osDark;
        Mode to;
        int calls;
    };
    // Equal darkness can still notify: dark on a dark OS to system stays dark, but the mode
    // differs, so one call is due. Light on a dark OS to system changes both mode and darkness,
    // and that is still one call, not two.
    const Case cases[] = {
        { Mode::system, true, Mode::system, 0 }, { Mode::system, false, Mode::system, 0 },
        { Mode::system, true, Mode::dark, 1 },   { Mode::system, false, Mode::dark, 1 },
        { Mode::system, true, Mode::light, 1 },  { Mode::system, false, Mode::light, 1 },
        { Mode::dark, true, Mode::dark, 0 },     { Mode::dark, false, Mode::dark, 0 },
        { Mode::dark, true, Mode::system, 1 },   { Mode::dark, false, Mode::system, 1 },
        { Mode::dark, true, Mode::light, 1 },    { Mode::dark, false, Mode::light, 1 },
        { Mode::light, true, Mode::light, 0 },   { Mode::light, false, Mode::light, 0 },
        { Mode::light, true, Mode::system, 1 },  { Mode::light, false, Mode::system, 1 },
        { Mode::light, true, Mode::dark, 1 },    { Mode::light, false, Mode::dark, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (Theme::modeToString (c.from) + (c.osDark ? " on a dark OS to " : " on a light OS to ") +
                      Theme::modeToString (c.to));
        RecordingListener listener;
        start (c.from, c.osDark, listener);
        Theme::setMode (c.to);
        EXPECT_EQ (listener.calls, c.calls);
        EXPECT_EQ (Theme::getMode(), c.to);
        EXPECT_EQ (Theme::isDark(), c.to == Mode::system ? c.osDark : c.to == Mode::dark);
        Theme::removeListener (&listener);
    }
}

TEST_F (ThemeNotification, SetModeRereadsAFlagThatChangedUnannounced)
{
    RecordingListener listener;
    start (Mode::system, true, listener);
    osDark = false; // the desktop changed, but its notification has not arrived
    // The mode is system already, so the single call comes from the darkness going from true to
    // false.
    Theme::setMode (Mode::system);
    EXPECT_EQ (listener.calls, 1);
    EXPECT_FALSE (Theme::isDark());
    Theme::removeListener (&listener);
}

TEST_F (ThemeNotification, OsChangeNotifiesOnlyInSystemMode)
{
    struct Case
    {
        Mode mode;
        bool before;
        bool after;
        int calls;
    };
    // With system mode, false to true flips the darkness and gives one call, while true to true is
    // an announcement without a change and gives none. A fixed mode hides the flag both ways.
    const Case cases[] = {
        { Mode::system, false, true, 1 }, { Mode::system, true, false, 1 }, { Mode::system, true, true, 0 },
        { Mode::dark, false, true, 0 },   { Mode::dark, true, false, 0 },   { Mode::light, false, true, 0 },
        { Mode::light, true, false, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (Theme::modeToString (c.mode) + (c.after ? " to a dark OS" : " to a light OS"));
        RecordingListener listener;
        start (c.mode, c.before, listener);
        osDark = c.after;
        Theme::osDarkModeChanged();
        EXPECT_EQ (listener.calls, c.calls);
        Theme::removeListener (&listener);
        // The new flag counts as soon as the mode follows the system.
        Theme::setMode (Mode::system);
        EXPECT_EQ (Theme::isDark(), c.after);
    }
}

TEST_F (ThemeNotification, ListenerRemovingItselfIsNotCalledAgainAndOthersStillAre)
{
    RecordingListener first, leaving, last;
    start (Mode::light, false, first);
    Theme::addListener (&leaving);
    Theme::addListener (&last);
    // The removal happens while Theme is going through its listeners. Of the two mode changes
    // below, this listener counts one and its neighbours on either side count both.
    leaving.onChange = [&] { Theme::removeListener (&leaving); };

    Theme::setMode (Mode::dark);
    Theme::setMode (Mode::light);
    EXPECT_EQ (first.calls, 2);
    EXPECT_EQ (leaving.calls, 1);
    EXPECT_EQ (last.calls, 2);
    Theme::removeListener (&first);
    Theme::removeListener (&last);
}

TEST_F (ThemeNotification, ListenerRemovedByAnotherDuringANotificationIsSkipped)
{
    RecordingListener remover, removed;
    start (Mode::light, false, remover);
    Theme::addListener (&removed);
    // The remover was registered first and must be called first for this to work: the other
    // listener is gone before its turn, so its count stays 0.
    remover.onChange = [&] { Theme::removeListener (&removed); };

    Theme::setMode (Mode::dark);
    EXPECT_EQ (remover.calls, 1);
    EXPECT_EQ (removed.calls, 0);
    Theme::removeListener (&remover);
}

TEST_F (ThemeNotification, AddingTwiceOrNullAddsNothing)
{
    RecordingListener listener;
    start (Mode::light, false, listener);
    Theme::addListener (&listener);
    Theme::addListener (nullptr);
    Theme::setMode (Mode::dark);
    EXPECT_EQ (listener.calls, 1);
    // One removal has to be enough after two additions; a second entry would raise the count to 2
    // on the next mode change.
    Theme::removeListener (&listener);
    Theme::setMode (Mode::light);
    EXPECT_EQ (listener.calls, 1);
}
