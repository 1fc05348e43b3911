#include "document/Document.h"
#include "tests/app/EditorInput.h"
#include "tests/app/EditorProcess.h"
#include "tests/app/FreshDisplay.h"

#include <gtest/gtest.h>

#include <csignal>

// The editor's executable on an X desktop, watched from outside: a window manager (openbox) that starts after
// the editor, and the size limits the manager is told. Each case has an X server of its own, where no window
// manager ran before.

namespace kestrovane::testing
{
namespace
{
const juce::File editor { KESTROVANE_EDITOR };

// One inflexion off to the side, so that the middle of the workspace is free for another.
juce::File writeDocument (const juce::File& file)
{
    Document d;
    d.addInflexion ({ -7.0, 0.0, 0.0 }, {}, 0.0);
    d.select ({});
    EXPECT_TRUE (d.save (file).wasOk());
    return file;
}

// How many inflexions the root holds in the file, -1 when it does not load.
int savedRootChildren (const juce::File& file)
{
    Document d;
    if (d.load (file).failed())
        return -1;
    return (int) d.findNode (d.state.rootId)->children.size();
}

juce::String property (const juce::String& window, const juce::String& name)
{
    juce::String text;
    runCommand ({ "xprop", "-id", window, name }, &text);
    return text;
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
            clickButton (box, answer == 's' ? -saveFromMiddle : 0);
            EXPECT_EQ (session.process.waitForExit(), 0);
        }
        EXPECT_EQ (savedRootChildren (session.file), c.childrenSaved);
    }
}

// The limits are the window's with its frame, as JUCE has them on every platform: with no window manager there
// is no frame, and under one the frame it reports is taken off.
TEST (EditorDesktop, TheWindowManagerKeepsTheWindowAtLeast960By720)
{
    FreshDisplay display;
    ASSERT_TRUE (display.isRunning());
    UserHome user;
    EditorProcess process (editor, {}, user);
    const auto window = process.findWindow ("Untitled - Kestrovane");
    ASSERT_TRUE (window.isNotEmpty());
    ASSERT_TRUE (waitUntil ([&] { return windowGeometry (window).getWidth() == 1200; }, 15000));

    const auto hints = property (window, "WM_NORMAL_HINTS");
    EXPECT_TRUE (hints.contains ("program specified minimum size: 960 by 720")) << hints;
    EXPECT_TRUE (hints.contains ("program specified maximum size: 7680 by 4320")) << hints;

    // A manager that starts later reads them, and holds a request for less to the minimum.
    ASSERT_TRUE (display.startWindowManager (user.home()));
    juce::StringArray frame;
    ASSERT_TRUE (waitUntil ([&] {
        frame = juce::StringArray::fromTokens (
            property (window, "_NET_FRAME_EXTENTS").fromFirstOccurrenceOf ("=", false, false), ",", "");
        return frame.size() == 4;
    }));
    const auto across = frame[0].getIntValue() + frame[1].getIntValue();
    const auto down = frame[2].getIntValue() + frame[3].getIntValue();
    const auto smallest = juce::String (960 - across) + " by " + juce::String (720 - down);
    EXPECT_TRUE (waitUntil ([&] {
        return property (window, "WM_NORMAL_HINTS").contains ("minimum size: " + smallest);
    })) << property (window, "WM_NORMAL_HINTS");
    EXPECT_EQ (runCommand ({ "wmctrl", "-i", "-r", window, "-e", "0,40,40,400,300" }), 0);
    EXPECT_TRUE (waitUntil ([&] { return windowGeometry (window).getX() < 100; }, 5000));
    juce::Thread::sleep (1000);
    EXPECT_EQ (windowGeometry (window).getWidth() + across, 960);
    EXPECT_EQ (windowGeometry (window).getHeight() + down, 720);
    EXPECT_TRUE (saveWindowShot (window, "editor-smallest-light.png"));

    process.signal (SIGTERM);
    EXPECT_EQ (process.waitForExit(), 0);
}

} // namespace kestrovane::testing
