#pragma once

#include "tests/app/EditorProcess.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

// A person's keys and clicks on the editor's windows, through xdotool, for the tests that start the editor's
// executable.

namespace kestrovane::testing
{
// Where the outer buttons of the editor's boxes sit, from the middle of their row.
constexpr int saveFromMiddle = 90, cancelFromMiddle = 45;

void keys (const juce::StringArray& names);
void typeText (const juce::String& text);
// Gives the window the keyboard focus and waits until the X server says it has it.
bool focus (const juce::String& window);
// The only visible window with exactly this title, once there is one; "" after the timeout.
juce::String waitForWindowNamed (const juce::String& title, int timeoutMs = 10000);
// The dialog that the key opens, the key pressed again while it is refused.
juce::String openDialog (const juce::String& window, const juce::String& key, const juce::String& title);
// Whether no window with this title is left, waiting up to the timeout for it to go.
bool noWindowNamed (const juce::String& title, int timeoutMs = 10000);
// Moves the pointer to a point of the window and waits until the X server has it there.
bool pointTo (const juce::String& window, juce::Point<int> local);
// A click on a box's button, given by its centre's distance from the middle of the box's button row.
void clickButton (const juce::String& box, int fromMiddle);
// A file name typed into the "file:" box of JUCE's dialog and confirmed with Return.
void typeIntoFileBox (const juce::String& dialog, const juce::String& name);
// An inflexion placed in the middle of the workspace with the Inflexion tool, chosen by its key.
void placeInflexion (const juce::String& window);

// A fresh user with a documents folder, on an X server whose window manager atoms exist.
struct EditorUserTest : ::testing::Test
{
    UserHome user;
    juce::File documents = user.root.getChildFile ("documents");

    void SetUp() override
    {
        documents.createDirectory();
        ASSERT_TRUE (internWindowManagerAtoms());
    }
};
} // namespace kestrovane::testing
