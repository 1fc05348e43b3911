#include "tests/app/EditorDocuments.h"
#include "tests/app/EditorInput.h"
#include "tests/app/EditorProcess.h"

#include <gtest/gtest.h>

#include <csignal>

// The editor's file flows as a user goes through them: the real executable on an X server of its own, keys
// and clicks from xdotool, JUCE's own file dialog, and the files, the settings and the window titles checked
// from outside.

namespace kestrovane::testing
{
namespace
{
const juce::File editor { KESTROVANE_EDITOR };

// The whole screen once two grabs in a row show the same pixels: the box has been drawn.
bool settledShot (const juce::String& fileName)
{
    juce::MemoryBlock last;
    return waitUntil (
        [&] {
            juce::MemoryBlock now;
            if (!saveWindowShot ("root", fileName) || !testOutputFolder().getChildFile (fileName).loadFileAsData (now))
                return false;
            const auto same = now == last;
            last = now;
            return same;
        },
        10000);
}

struct EditorFileFlows : EditorUserTest
{
    juce::File settingsFile() const { return user.home().getChildFile (".config/Kestrovane/Kestrovane.settings"); }

    // Starts the editor on a document and places an inflexion in the middle of the workspace with the
    // Inflexion tool, chosen by its key, as a user places one: the title then carries " *".
    std::unique_ptr<EditorProcess> editedEditor (const juce::File& file, juce::String& window)
    {
        auto process = std::make_unique<EditorProcess> (editor, juce::StringArray { file.getFullPathName() }, user);
        // Found by its title, searched afresh each time: the first window seen may not be the one that stays.
        window = process->findWindow (file.getFileNameWithoutExtension() + " - Kestrovane");
        EXPECT_TRUE (window.isNotEmpty());
        // The window is first shown small in a corner, then moved and sized.
        EXPECT_TRUE (waitUntil ([&] { return windowGeometry (window).getWidth() == 1200; }, 15000));
        placeInflexion (window);
        const auto edited = file.getFileNameWithoutExtension() + " * - Kestrovane";
        EXPECT_TRUE (waitUntil ([&] { return windowName (window) == edited; }, 10000)) << windowName (window);
        return process;
    }
};

TEST_F (EditorFileFlows, CtrlSSavesTheOpenedFileInPlace)
{
    const auto file = writeDocument (documents.getChildFile ("Plan.inflexion"));
    juce::String window;
    auto process = editedEditor (file, window);
    keys ({ "ctrl+s" });
    EXPECT_TRUE (waitUntil ([&] { return windowName (window) == "Plan - Kestrovane"; }, 10000)) << windowName (window);

    EXPECT_EQ (savedRootChildren (file), 2);
    const auto json = juce::JSON::parse (file);
    EXPECT_EQ ((int) json["version"], 3);
    EXPECT_EQ (
        documents.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*") +
            documents.getNumberOfChildFiles (juce::File::findFilesAndDirectories, ".*"),
        1)
        << "a temporary file was left beside the document";

    process->signal (SIGTERM);
    EXPECT_EQ (process->waitForExit(), 0);
}

TEST_F (EditorFileFlows, QuitWithUnsavedChangesAsksFirst)
{
    const auto file = writeDocument (documents.getChildFile ("Close.inflexion"));
    juce::MemoryBlock original;
    file.loadFileAsData (original);

    for (const auto* reply : { "Escape", "Discard", "Save" })
    {
        SCOPED_TRACE (reply);
        juce::String window;
        auto process = editedEditor (file, window);
        if (juce::String (reply) == "Save")
        {
            // The question over the workspace, in the dark appearance too.
            // The appearance is kept in the maker-wide settings as soon as it changes.
            keys ({ "ctrl+alt+2" });
            EXPECT_TRUE (waitUntil ([&] {
                for (const auto& f :
                     user.home().getChildFile (".config/Orvantle").findChildFiles (juce::File::findFiles, false))
                    if (f.loadFileAsString().containsIgnoreCase ("dark"))
                        return true;
                return false;
            }));
        }
        // The window's close button.
        ASSERT_TRUE (requestClose (window));
        const auto box = waitForWindowNamed ("Save this workspace?");
        ASSERT_TRUE (box.isNotEmpty());
        if (juce::String (reply) != "Discard")
        {
            EXPECT_TRUE (settledShot (juce::String ("editor-close-question-") +
                                      (juce::String (reply) == "Save" ? "dark" : "light") + ".png"));
        }
        ASSERT_TRUE (focus (box));
        if (juce::String (reply) == "Escape")
        {
            keys ({ "Escape" });
            EXPECT_TRUE (noWindowNamed ("Save this workspace?"));
            EXPECT_FALSE (waitUntil ([&] { return !process->isRunning(); }, 1000));
            EXPECT_EQ (windowName (window), "Close * - Kestrovane");
            process->signal (SIGKILL);
            process->waitForExit();
            juce::MemoryBlock now;
            file.loadFileAsData (now);
            EXPECT_EQ (now, original);
            continue;
        }
        clickButton (box, juce::String (reply) == "Save" ? -saveFromMiddle : 0);
        EXPECT_EQ (process->waitForExit(), 0);
        EXPECT_EQ (savedRootChildren (file), juce::String (reply) == "Save" ? 2 : 1);
        if (juce::String (reply) == "Save")
        {
            // Back to light for later runs: the appearance is kept in the maker-wide settings.
            user.home().getChildFile (".config/Orvantle").deleteRecursively();
        }
    }
}

TEST_F (EditorFileFlows, SaveAsOntoAnExistingFileKeepsItsBytesOnCancelAndEscape)
{
    const auto file = writeDocument (documents.getChildFile ("Draft.inflexion"));
    const auto existing = writeDocument (documents.getChildFile ("Keep.inflexion"));
    juce::MemoryBlock original;
    existing.loadFileAsData (original);

    juce::String window;
    auto process = editedEditor (file, window);
    struct Step
    {
        const char* typed; // into the dialog's file name box
        const char* question;
        const char* answer; // keys, or "click" for the Cancel button
    };
    const Step steps[] = {
        { "Keep.inflexion", "File already exists", "Escape" },
        { "Keep.inflexion", "File already exists", "click" },
        { "Keep.inflextion", "Replace existing inflexion?", "Escape" },
        { "Keep.inflextion", "Replace existing inflexion?", "click" },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.typed) + " " + step.answer);
        const auto dialog = openDialog (window, "ctrl+shift+s", "Save workspace");
        ASSERT_TRUE (dialog.isNotEmpty());
        ASSERT_TRUE (focus (dialog));
        typeIntoFileBox (dialog, step.typed);
        const auto question = waitForWindowNamed (step.question);
        ASSERT_TRUE (question.isNotEmpty());
        ASSERT_TRUE (focus (question));
        if (juce::String (step.answer) == "click")
            clickButton (question,
                         juce::String (step.question) == "File already exists" ? cancelFromMiddle : -cancelFromMiddle);
        else
            keys ({ step.answer });
        EXPECT_TRUE (noWindowNamed (step.question));
        // The dialog's own question goes back to the dialog; it is cancelled with Escape.
        if (!windowsNamed ("Save workspace").isEmpty())
        {
            ASSERT_TRUE (focus (dialog));
            keys ({ "Escape" });
            EXPECT_TRUE (noWindowNamed ("Save workspace"));
        }
        juce::MemoryBlock now;
        existing.loadFileAsData (now);
        EXPECT_EQ (now, original);
        EXPECT_FALSE (documents.getChildFile ("Keep.inflextion").exists());
        EXPECT_EQ (windowName (window), "Draft * - Kestrovane");
    }
    process->signal (SIGKILL);
    process->waitForExit();
}

// Save as and Export open with the proposed name selected in the name box: a name typed at once replaces it and
// Return saves under it, in either appearance.
TEST_F (EditorFileFlows, SaveAsAndExportTakeANameTypedAtOnce)
{
    const auto file = writeDocument (documents.getChildFile ("Draft.inflexion"));
    juce::MemoryBlock original;
    file.loadFileAsData (original);
    juce::String window;
    auto process = editedEditor (file, window);
    struct Step
    {
        const char* key;
        const char* dialog;
        const char* typed;
        const char* appearance;
        const char* title; // of the editor's window once saved
        int children; // of the saved file's root
    };
    const Step steps[] = {
        { "ctrl+shift+s", "Save workspace", "Renamed", "light", "Renamed - Kestrovane", 2 },
        // The inflexion placed last is still selected: it goes out alone.
        { "ctrl+shift+e", "Export inflexion and its contents", "Part", "dark", "Renamed - Kestrovane", 0 },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.dialog);
        if (juce::String (step.appearance) == "dark")
        {
            ASSERT_TRUE (focus (window));
            keys ({ "ctrl+alt+2" });
            juce::Thread::sleep (500);
        }
        const auto dialog = openDialog (window, step.key, step.dialog);
        ASSERT_TRUE (dialog.isNotEmpty());
        ASSERT_TRUE (focus (dialog));
        EXPECT_TRUE (settledShot (juce::String ("editor-chooser-name-") + step.appearance + ".png"));
        typeText (step.typed);
        keys ({ "Return" });
        EXPECT_TRUE (noWindowNamed (step.dialog));
        const auto saved = documents.getChildFile (juce::String (step.typed) + ".inflexion");
        EXPECT_TRUE (waitUntil ([&] { return saved.existsAsFile(); }, 10000)) << saved.getFullPathName();
        EXPECT_EQ (savedRootChildren (saved), step.children);
        EXPECT_TRUE (waitUntil ([&] { return windowName (window) == step.title; }, 10000)) << windowName (window);
    }
    juce::MemoryBlock now;
    file.loadFileAsData (now);
    EXPECT_EQ (now, original) << "the document's first file was not written";
    process->signal (SIGTERM);
    EXPECT_EQ (process->waitForExit(), 0);
}

TEST_F (EditorFileFlows, ElevenOpenedFilesLeaveTheTenNewestInTheRecentList)
{
    juce::Array<juce::File> files;
    for (int i = 1; i <= 11; ++i)
        files.add (writeDocument (documents.getChildFile ("doc" + juce::String (i) + ".inflexion")));

    EditorProcess first (editor, { files[0].getFullPathName() }, user);
    const auto window = first.findWindow ("doc1 - Kestrovane");
    ASSERT_TRUE (window.isNotEmpty());
    // The next nine from later launches, the last from the Open dialog.
    for (int i = 1; i < 10; ++i)
    {
        EditorProcess later (editor, { files[i].getFullPathName() }, user);
        EXPECT_EQ (later.waitForExit(), 0);
        const auto title = "doc" + juce::String (i + 1) + " - Kestrovane";
        EXPECT_TRUE (waitUntil ([&] { return windowName (window) == title; }, 10000)) << windowName (window);
    }
    const auto dialog = openDialog (window, "ctrl+o", "Open inflexion as workspace");
    ASSERT_TRUE (dialog.isNotEmpty());
    ASSERT_TRUE (focus (dialog));
    typeIntoFileBox (dialog, files[10].getFileName());
    EXPECT_TRUE (waitUntil ([&] { return windowName (window) == "doc11 - Kestrovane"; }, 10000)) << windowName (window);

    const auto xml = juce::XmlDocument::parse (settingsFile());
    ASSERT_NE (xml, nullptr);
    juce::String stored;
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == "recentDocuments")
            stored = value->getStringAttribute ("val");
    juce::StringArray expected;
    for (int i = 10; i >= 1; --i)
        expected.add (files[i].getFullPathName());
    EXPECT_EQ (juce::StringArray::fromLines (stored), expected);

    first.signal (SIGTERM);
    EXPECT_EQ (first.waitForExit(), 0);
}
} // namespace
} // namespace kestrovane::testing
