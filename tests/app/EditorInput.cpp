#include "tests/app/EditorInput.h"

#include "tests/app/EditorProcess.h"

#include <gtest/gtest.h>

namespace kestrovane::testing
{
void keys (const juce::StringArray& names)
{
    juce::StringArray command { "xdotool", "key", "--delay", "40" };
    command.addArray (names);
    EXPECT_EQ (runCommand (command), 0) << names.joinIntoString (" ");
}

void typeText (const juce::String& text)
{
    EXPECT_EQ (runCommand ({ "xdotool", "type", "--delay", "20", text }), 0);
}

bool focus (const juce::String& window)
{
    return waitUntil (
        [&] {
            runCommand ({ "xdotool", "windowfocus", window });
            juce::String focused;
            runCommand ({ "xdotool", "getwindowfocus" }, &focused);
            return focused.trim() == window;
        },
        5000);
}

// The only visible window with exactly this title, once there is one.
juce::String waitForWindowNamed (const juce::String& title, int timeoutMs)
{
    juce::String found;
    waitUntil (
        [&] {
            for (const auto& w : windowsNamed (title))
                if (windowName (w) == title)
                    found = w;
            return found.isNotEmpty();
        },
        timeoutMs);
    return found;
}

// The dialog that the key opens. A command key is refused while a question's answer is still being taken, so
// the key is pressed again until the dialog shows.
juce::String openDialog (const juce::String& window, const juce::String& key, const juce::String& title)
{
    for (int attempt = 1; attempt <= 5; ++attempt)
    {
        if (!focus (window))
            continue;
        keys ({ key });
        const auto dialog = waitForWindowNamed (title, 3000);
        if (dialog.isNotEmpty())
            return dialog;
    }
    return {};
}

bool noWindowNamed (const juce::String& title, int timeoutMs)
{
    return waitUntil (
        [&] {
            for (const auto& w : windowsNamed (title))
                if (windowName (w) == title)
                    return false;
            return true;
        },
        timeoutMs);
}

// Moves the pointer to a point of the window and waits until the X server has it there: a window can be
// shown before it is moved to its place, and a move made then lands somewhere else.
bool pointTo (const juce::String& window, juce::Point<int> local)
{
    return waitUntil (
        [&] {
            runCommand ({ "xdotool", "mousemove", "--window", window, juce::String (local.x), juce::String (local.y) });
            juce::String location;
            runCommand ({ "xdotool", "getmouselocation", "--shell" }, &location);
            const auto value = [&] (const char* key) {
                return location.fromFirstOccurrenceOf (key, false, false)
                    .upToFirstOccurrenceOf ("\n", false, false)
                    .getIntValue();
            };
            return juce::Point<int> (value ("X="), value ("Y=")) == windowGeometry (window).getPosition() + local;
        },
        5000);
}

// A click on a box's button, given by its centre's distance from the middle of the box's button row.
void clickButton (const juce::String& box, int fromMiddle)
{
    const auto area = windowGeometry (box);
    ASSERT_TRUE (pointTo (box, { area.getWidth() / 2 + fromMiddle, area.getHeight() - 28 }));
    runCommand ({ "xdotool", "click", "1" });
}

// A file name typed into the "file:" box of JUCE's dialog, which opens in the folder of the document, and
// confirmed with Return.
void typeIntoFileBox (const juce::String& dialog, const juce::String& name)
{
    const auto area = windowGeometry (dialog);
    ASSERT_TRUE (pointTo (dialog, { area.getWidth() / 2, area.getHeight() - 63 }));
    runCommand ({ "xdotool", "click", "1" });
    keys ({ "ctrl+a" });
    typeText (name);
    keys ({ "Return" });
}

void placeInflexion (const juce::String& window)
{
    EXPECT_TRUE (focus (window));
    keys ({ "ctrl+1" });
    const auto area = windowGeometry (window);
    // The middle of the workspace view, left of the inspector.
    const juce::Point<int> middle { area.getWidth() / 2 - 150, area.getHeight() / 2 + 20 };
    EXPECT_TRUE (pointTo (window, middle + juce::Point<int> (-4, 0)));
    EXPECT_TRUE (pointTo (window, middle));
    runCommand ({ "xdotool", "click", "1" });
}
} // namespace kestrovane::testing
