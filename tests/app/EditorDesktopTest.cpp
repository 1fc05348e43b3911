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

juce::String rootProperty (const juce::String& name)
{
    juce::String text;
    runCommand ({ "xprop", "-root", name }, &text);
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

// The numbers of a property as xprop prints them ("NAME(TYPE) = 1, 2, 3"), in order.
juce::Array<juce::int64> numbers (const juce::String& text)
{
    juce::Array<juce::int64> values;
    for (const auto& token : juce::StringArray::fromTokens (text.fromFirstOccurrenceOf ("=", false, false), ",", ""))
        values.add (token.trim().startsWith ("0x") ? token.trim().substring (2).getHexValue64()
                                                   : token.trim().getLargeIntValue());
    return values;
}

// The window with the window manager's frame around it, on the screen.
juce::Rectangle<int> frameGeometry (const juce::String& window)
{
    const auto extents = numbers (property (window, "_NET_FRAME_EXTENTS")); // left, right, top, bottom
    const auto client = windowGeometry (window);
    if (extents.size() != 4)
        return client;
    return client.withTrimmedLeft ((int) -extents[0])
        .withTrimmedRight ((int) -extents[1])
        .withTrimmedTop ((int) -extents[2])
        .withTrimmedBottom ((int) -extents[3]);
}

// A person's drag on the screen, holding a mouse button and, if given, a key, in steps the window manager sees as
// motion.
void drag (juce::Point<int> from, juce::Point<int> to, int button, const juce::String& key = {})
{
    const auto moveTo = [] (juce::Point<int> p) {
        runCommand ({ "xdotool", "mousemove", juce::String (p.x), juce::String (p.y) });
        juce::Thread::sleep (40);
    };
    moveTo (from);
    if (key.isNotEmpty())
        runCommand ({ "xdotool", "keydown", key });
    runCommand ({ "xdotool", "mousedown", juce::String (button) });
    // A pixel first: fluxbox starts a drag of its frame at the first motion, and counts from there.
    moveTo (from + juce::Point<int> (1, 1));
    for (int step = 1; step <= 10; ++step)
        moveTo (from + (to - from) * step / 10);
    juce::Thread::sleep (200);
    runCommand ({ "xdotool", "mouseup", juce::String (button) });
    if (key.isNotEmpty())
        runCommand ({ "xdotool", "keyup", key });
}

// The window's size after a drag that should have made it this size. The managers differ by a pixel or two: fluxbox
// counts from the drag's first motion and takes its frame's 1 px border from what the pointer moved.
void expectSizeAfterDrag (const juce::String& window, int width, int height)
{
    const auto size = windowGeometry (window);
    EXPECT_NEAR (size.getWidth(), width, 3) << size.toString();
    EXPECT_NEAR (size.getHeight(), height, 3) << size.toString();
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
            EXPECT_TRUE (session.process.xErrors().isEmpty()) << session.process.xErrors().joinIntoString ("\n");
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

// The person at the desktop sizes the window through its window manager, within the window's limits: by Alt and a
// right-drag, by the frame's corner, and by maximising it and taking that back. Under openbox, and fluxbox, which
// also reads what the window's Motif hints allow.
TEST (EditorDesktop, TheUserResizesAndMaximisesTheWindowWithinItsLimits)
{
    struct Case
    {
        const char* manager;
        const char* appearance;
        bool listsMaximising; // fluxbox lists it only for a window without a maximum size, and maximises it anyway
    };
    const Case cases[] = { { "openbox", "light", true }, { "fluxbox", "dark", false } };
    for (const auto& c : cases)
    {
        const auto name = juce::String (c.manager) + "-" + c.appearance;
        SCOPED_TRACE (name);
        FreshDisplay display;
        ASSERT_TRUE (display.isRunning());
        UserHome user;
        ASSERT_NO_FATAL_FAILURE (startIn (user, c.appearance));
        ASSERT_TRUE (display.startWindowManager (user.home(), c.manager));
        EditorProcess process (editor, {}, user);
        const auto window = process.findWindow ("Untitled - Kestrovane");
        ASSERT_TRUE (window.isNotEmpty());
        ASSERT_TRUE (waitUntil (
            [&] {
                return windowGeometry (window).getWidth() == 1200 &&
                       numbers (property (window, "_NET_FRAME_EXTENTS")).size() == 4;
            },
            15000));

        // What the window allows, and what the manager then offers.
        const auto motif = numbers (property (window, "_MOTIF_WM_HINTS")); // flags, functions, decorations, ...
        ASSERT_GE (motif.size(), 2);
        EXPECT_EQ (motif[1] & 0x3e, 0x3e)
            << "resize, move, minimise, maximise, close: " << property (window, "_MOTIF_WM_HINTS");
        const auto actions = property (window, "_NET_WM_ALLOWED_ACTIONS");
        EXPECT_TRUE (actions.contains ("_NET_WM_ACTION_RESIZE")) << actions;
        for (const auto* action : { "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT" })
            EXPECT_EQ (actions.contains (action), c.listsMaximising) << action << " in " << actions;

        // Alt and a right-drag from near the bottom-right corner grows it, and far back shrinks it to no less than
        // 960 by 720.
        const auto start = windowGeometry (window);
        const auto grip = start.getBottomRight() - juce::Point<int> (60, 60);
        drag (grip, grip + juce::Point<int> (120, 60), 3, "alt");
        EXPECT_TRUE (waitUntil ([&] { return windowGeometry (window).getWidth() > 1200; }, 5000));
        expectSizeAfterDrag (window, 1320, 860);
        drag (grip + juce::Point<int> (120, 60), grip - juce::Point<int> (500, 400), 3, "alt");
        EXPECT_TRUE (waitUntil ([&] { return windowGeometry (window).getWidth() < 1200; }, 5000));
        EXPECT_EQ (windowGeometry (window).withZeroOrigin(), juce::Rectangle<int> (960, 720))
            << windowGeometry (window).toString();

        // The frame's bottom-right corner: the window's corner resizer under a native title bar.
        const auto corner = frameGeometry (window).getBottomRight() - juce::Point<int> (2, 2);
        drag (corner, corner + juce::Point<int> (100, 50), 1);
        EXPECT_TRUE (waitUntil ([&] { return windowGeometry (window).getWidth() > 960; }, 5000));
        expectSizeAfterDrag (window, 1060, 770);
        juce::Thread::sleep (500);
        EXPECT_TRUE (saveWindowShot (window, "editor-resized-" + name + ".png"));

        // Maximised, its frame fills the screen; taken back, it is where it was, at the size it had.
        const auto before = windowGeometry (window);
        ASSERT_EQ (runCommand ({ "wmctrl", "-i", "-r", window, "-b", "add,maximized_vert,maximized_horz" }), 0);
        EXPECT_TRUE (waitUntil (
            [&] { return property (window, "_NET_WM_STATE").contains ("_NET_WM_STATE_MAXIMIZED_HORZ"); }, 5000))
            << property (window, "_NET_WM_STATE");
        const auto area = numbers (rootProperty ("_NET_WORKAREA"));
        ASSERT_GE (area.size(), 4);
        const juce::Rectangle<int> workArea ((int) area[0], (int) area[1], (int) area[2], (int) area[3]);
        EXPECT_TRUE (waitUntil ([&] { return frameGeometry (window) == workArea; }, 5000))
            << frameGeometry (window).toString() << " in " << workArea.toString();
        juce::Thread::sleep (500);
        EXPECT_TRUE (saveWindowShot (window, "editor-maximised-" + name + ".png"));
        ASSERT_EQ (runCommand ({ "wmctrl", "-i", "-r", window, "-b", "remove,maximized_vert,maximized_horz" }), 0);
        EXPECT_TRUE (waitUntil ([&] { return windowGeometry (window) == before; }, 5000))
            << windowGeometry (window).toString() << ", before " << before.toString();

        process.signal (SIGTERM);
        EXPECT_EQ (process.waitForExit(), 0);
    }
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
        // Settled once everything is drawn: the menu bar alone is about 3% of the window, all of it 11% (dark) to
        // 21% (light). A loaded machine can leave the menu bar alone on screen for longer than the settling time.
        const auto settled = watch.untilSettled (2000, 30000 * (underSanitizers() ? 4 : 1), [&] (const WindowFrame& f) {
            return drawnShare (f, c.background) > 0.06;
        });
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
        // No X request reached a window already gone: the workspace's OpenGL window went after its GLX one.
        EXPECT_TRUE (process.xErrors().isEmpty()) << process.xErrors().joinIntoString ("\n");
    }
}
} // namespace kestrovane::testing
