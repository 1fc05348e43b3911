#include "tests/app/EditorDocuments.h"
#include "tests/app/EditorInput.h"
#include "tests/app/EditorProcess.h"
#include "tests/app/FrameWatch.h"
#include "tests/app/FreshDisplay.h"

#include <gtest/gtest.h>

#include <csignal>

// The editor's executable on an X desktop, watched from outside: a window manager (openbox) that starts after
// the editor, the size limits the manager is told, and what the screen shows of the window from its first
// picture to its last. Each case has an X server of its own, where no window manager ran before.

namespace kestrovane::testing
{
namespace
{
const juce::File editor { KESTROVANE_EDITOR };

juce::String property (const juce::String& window, const juce::String& name)
{
    juce::String text;
    runCommand ({ "xprop", "-id", window, name }, &text);
    return text;
}

// The appearance the editor starts in, kept in the maker-wide settings.
void startIn (const UserHome& user, const juce::String& mode)
{
    const auto settings = user.home().getChildFile (".config/Orvantle/Orvantle.settings");
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    ASSERT_TRUE (settings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE "
                                           "name=\"kestrovane.themeMode\" val=\"" +
                                           mode + "\"/></PROPERTIES>\n"));
}

struct LateManager
{
    FreshDisplay display;
    UserHome user; // made after the display: the editor starts on it
    juce::File file = writeDocument (user.root.getChildFile ("Late.inflexion"));
    EditorProcess process { editor, { file.getFullPathName() }, user };
    juce::String window;

    // The editor with an unsaved change, and then a window manager that takes its window over.
    bool start()
    {
        window = process.findWindow ("Late - Kestrovane");
        if (window.isEmpty() || !waitUntil ([&] { return windowGeometry (window).getWidth() == 1200; }, 15000))
            return false;
        placeInflexion (window);
        if (!waitUntil ([&] { return windowName (window) == "Late * - Kestrovane"; }, 10000))
            return false;
        return display.startWindowManager (user.home()) &&
               waitUntil ([&] { return property (window, "WM_STATE").contains ("Normal"); }, 10000);
    }

    // The close button of the manager's title bar. The manager asks a window that takes WM_DELETE_WINDOW to
    // close; any other it closes by ending the program's connection to the X server.
    juce::String close()
    {
        EXPECT_EQ (runCommand ({ "wmctrl", "-i", "-c", window }), 0);
        return waitForWindowNamed ("Save this workspace?");
    }
};
} // namespace

TEST (EditorDesktop, ALateWindowManagersCloseButtonAsksAndEachAnswerDoesWhatItSays)
{
    struct Case
    {
        const char* answers; // one letter per question: c(ancel), s(ave), d(iscard)
        int childrenSaved;
    };
    const Case cases[] = { { "cs", 2 }, { "d", 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.answers);
        LateManager session;
        ASSERT_TRUE (session.display.isRunning());
        ASSERT_TRUE (session.start());
        EXPECT_TRUE (property (session.window, "WM_PROTOCOLS").contains ("WM_DELETE_WINDOW"))
            << property (session.window, "WM_PROTOCOLS");

        for (const auto answer : juce::String (c.answers))
        {
            const auto box = session.close();
            ASSERT_TRUE (box.isNotEmpty()) << "the editor ended with " << session.process.waitForExit (2000);
            if (answer == 'c')
            {
                clickButton (box, saveFromMiddle);
                EXPECT_TRUE (noWindowNamed ("Save this workspace?"));
                EXPECT_FALSE (waitUntil ([&] { return !session.process.isRunning(); }, 1000));
                EXPECT_EQ (windowName (session.window), "Late * - Kestrovane");
                continue;
            }
            // A click that comes while the manager is still placing the box can miss it: a box still up two
            // seconds later is clicked again (the answer is taken once, as the box then goes).
            for (int attempt = 0; attempt < 3 && box.isNotEmpty(); ++attempt)
            {
                clickButton (box, answer == 's' ? -saveFromMiddle : 0);
                if (noWindowNamed ("Save this workspace?", 2000))
                    break;
            }
            EXPECT_EQ (session.process.waitForExit(), 0);
        }
        EXPECT_EQ (savedRootChildren (session.file), c.childrenSaved);
    }
}

TEST (EditorDesktop, TheWindowManagerKeepsTheWindowAtLeast960By720)
{
    FreshDisplay display;
    ASSERT_TRUE (display.isRunning());
    UserHome user;
    EditorProcess process (editor, {}, user);
    const auto window = process.findWindow ("Untitled - Kestrovane");
    ASSERT_TRUE (window.isNotEmpty());
    ASSERT_TRUE (waitUntil ([&] { return windowGeometry (window).getWidth() == 1200; }, 15000));

    const auto limitsTold = [&] {
        const auto hints = property (window, "WM_NORMAL_HINTS");
        EXPECT_TRUE (hints.contains ("program specified minimum size: 960 by 720")) << hints;
        EXPECT_TRUE (hints.contains ("program specified maximum size: 7680 by 4320")) << hints;
    };
    limitsTold();

    // A manager that starts later reads them, and holds a request for less to the minimum.
    ASSERT_TRUE (display.startWindowManager (user.home()));
    EXPECT_TRUE (waitUntil ([&] { return property (window, "_NET_FRAME_EXTENTS").contains ("="); }));
    // Asked again until the manager has taken the window over far enough to move it.
    EXPECT_TRUE (waitUntil (
        [&] {
            runCommand ({ "wmctrl", "-i", "-r", window, "-e", "0,40,40,400,300" });
            juce::Thread::sleep (300);
            return windowGeometry (window).getX() < 100;
        },
        10000));
    juce::Thread::sleep (1000);
    EXPECT_EQ (windowGeometry (window).getWidth(), 960);
    EXPECT_EQ (windowGeometry (window).getHeight(), 720);
    limitsTold();
    EXPECT_TRUE (saveWindowShot (window, "editor-smallest-light.png"));

    process.signal (SIGTERM);
    EXPECT_EQ (process.waitForExit(), 0);
}

// From the moment the window is shown it is drawn in the appearance's colours: each picture the screen shows of
// it is the appearance's background where the editor has not drawn yet, and what it draws once settled
// elsewhere; it is shown at its size from the start. And as it quits it stays drawn until it goes.
TEST (EditorDesktop, TheWindowIsDrawnFromItsFirstPictureToItsLast)
{
    struct Case
    {
        const char* appearance;
        juce::uint32 background; // the appearance's background colour
        bool manager;
    };
    const Case cases[] = { { "light", 0xeeeeee, true }, { "dark", 0x0e1111, true }, { "light", 0xeeeeee, false } };
    for (const auto& c : cases)
    {
        const auto name = juce::String (c.appearance) + (c.manager ? "" : "-alone");
        SCOPED_TRACE (name);
        FreshDisplay display;
        ASSERT_TRUE (display.isRunning());
        // A colour that no window of the editor shows: the screen where no window is.
        ASSERT_TRUE (display.paintRoot (0x7f1f6f));
        UserHome user;
        ASSERT_NO_FATAL_FAILURE (startIn (user, c.appearance));
        if (c.manager)
        {
            ASSERT_TRUE (display.startWindowManager (user.home()));
        }

        EditorProcess process (editor, {}, user);
        FrameWatch watch (process.pid(), "Untitled - Kestrovane");
        const auto settled = watch.untilSettled (2000, 30000 * (underSanitizers() ? 4 : 1));
        ASSERT_TRUE (settled) << watch.frames.size() << " pictures, the last at "
                              << (watch.frames.empty() ? 0.0 : watch.frames.back().ms) << " ms";
        ASSERT_FALSE (watch.frames.empty());
        const auto& drawn = watch.frames.back();
        EXPECT_EQ (drawn.area.getWidth(), 1200);
        EXPECT_EQ (drawn.area.getHeight(), 800);
        ASSERT_FALSE (watch.shownAreas.empty());
        EXPECT_EQ (watch.shownAreas.front().getWidth(), 1200);
        EXPECT_EQ (watch.shownAreas.front().getHeight(), 800);
        EXPECT_TRUE (watch.frames.front().save ("editor-first-picture-" + name + ".png"));
        EXPECT_TRUE (drawn.save ("editor-drawn-" + name + ".png"));
        for (const auto& frame : watch.frames)
        {
            const auto stray = strayShare (frame, drawn, c.background);
            EXPECT_LT (stray, 0.005) << "at " << frame.ms << " ms, " << frame.area.toString();
            if (stray >= 0.005)
            {
                frame.save ("editor-stray-picture-" + name + ".png");
            }
        }

        // Quitting (as any quit does, an install's too): each picture up to the last is the drawn window.
        FrameWatch quitting (process.pid(), "Untitled - Kestrovane");
        ASSERT_TRUE (quitting.untilSettled (0, 10000)); // seen once before the quit, which hides it at once
        process.signal (SIGTERM);
        EXPECT_TRUE (quitting.untilGone (20000));
        EXPECT_FALSE (quitting.frames.empty());

        for (const auto& frame : quitting.frames)
        {
            const auto stray = strayShare (frame, drawn, c.background);
            const auto lost = lostShare (frame, drawn, c.background);
            EXPECT_LT (stray, 0.005) << "quitting, at " << frame.ms << " ms";
            EXPECT_LT (lost, 0.005) << "quitting, at " << frame.ms << " ms";
            if (stray >= 0.005 || lost >= 0.005)
            {
                frame.save ("editor-quitting-picture-" + name + ".png");
            }
        }
        EXPECT_EQ (process.waitForExit(), 0);
    }
}
} // namespace kestrovane::testing
