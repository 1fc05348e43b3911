#include "app/FileNames.h"
#include "tests/app/EditorHarness.h"
#include "tests/workspace/WorkspaceViewTestAccess.h"

#include <gtest/gtest.h>

// The file flows and the unsaved-changes guard as a state machine: each case starts the editor's main
// component in a state, runs one action, and answers every box and file dialog the editor shows, in order,
// as a script says. JUCE's own file dialog and the editor's real boxes are used throughout.

namespace kestrovane::testing
{
namespace
{
// What to do with the next window the editor shows: a button's text, "escape", "close" (its close button),
// "hide" or "cancel" (the program takes it away), or for a file dialog the file to type. message, when set,
// is what the box must say.
struct Answer
{
    const char* window;
    juce::String reply;
    juce::String message = {};
};

juce::Component* findShowingQuestion()
{
    if (auto* box = findShowing<juce::AlertWindow>())
        return box;
    return findShowing<juce::FileChooserDialogBox>();
}

template <typename Type> Type* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child))
            return found;
        if (auto* found = findChild<Type> (*child))
            return found;
    }
    return nullptr;
}

void answer (const Answer& a, const juce::File& folder)
{
    SCOPED_TRACE (juce::String (a.window) + ": " + a.reply);
    ASSERT_TRUE (pumpUntil ([] { return findShowingQuestion() != nullptr; }, 10000)) << "nothing was asked";
    auto* window = findShowingQuestion();
    ASSERT_EQ (window->getName(), juce::String (a.window));
    pumpMessages (30);

    if (auto* box = dynamic_cast<juce::AlertWindow*> (window))
    {
        if (a.message.isNotEmpty())
        {
            EXPECT_EQ (box->getDescription(), box->getName() + ". " + a.message);
        }
        if (a.reply == "escape")
            static_cast<juce::Component*> (box)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        else if (a.reply == "close")
            static_cast<juce::Component*> (box)->userTriedToCloseWindow();
        else if (a.reply == "hide")
            box->setVisible (false);
        else if (a.reply == "cancel")
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        else if (auto* button = findButton (*box, a.reply))
            button->triggerClick();
        else
            ADD_FAILURE() << "no button " << a.reply;
    }
    else
    {
        auto* browser = findChild<juce::FileBrowserComponent> (*window);
        ASSERT_NE (browser, nullptr);
        if (a.reply == "cancel")
        {
            findButton (*window, "Cancel")->triggerClick();
        }
        else
        {
            browser->setFileName (folder.getChildFile (a.reply).getFullPathName());
            pumpMessages (30);
            auto* ok = findButton (*window, browser->isSaveMode() ? "Save" : "Open");
            ASSERT_NE (ok, nullptr);
            ok->triggerClick();
        }
    }
    // Gone, or covered by a question of its own, before the next is looked for.
    EXPECT_TRUE (pumpUntil ([window = juce::Component::SafePointer<juce::Component> (window)] {
        return window == nullptr || !window->isShowing() || findShowingQuestion() != window.getComponent();
    }));
}

/*  The main component in a window that never goes on screen: the title is there to read, and no OpenGL
    context starts (a render thread and the X errors of a server without a window manager can deadlock Xlib
    while the boxes are made).
*/
struct Flows
{
    Flows()
    {
        ::setenv ("KESTROVANE_UPDATE_FEED", "", 1);
        settingsFolder.getFile().createDirectory();
        main = std::make_unique<MainComponent> (settingsFile());
        window.setContentNonOwned (main.get(), true);
    }
    ~Flows()
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpMessages (50);
        window.clearContentComponent();
        main.reset();
        settingsFolder.getFile().deleteRecursively();
        ::unsetenv ("KESTROVANE_UPDATE_FEED");
    }

    juce::File settingsFile() const { return settingsFolder.getFile().getChildFile ("Kestrovane.settings"); }
    MainComponent::Impl& impl() { return MainComponentTestAccess::impl (*main); }
    Document& document() { return impl().document; }
    juce::String title() const { return window.getName(); }

    juce::TemporaryFile settingsFolder;
    juce::DocumentWindow window { "", juce::Colours::black, 0, false };
    std::unique_ptr<MainComponent> main;
};

enum class Action
{
    quit,
    newWorkspace,
    open,
    save,
    saveAs,
    exportSelected,
};

struct Case
{
    const char* name;
    bool hasFile; // saved as own.inflexion before the edit
    bool edited;
    Action action;
    std::vector<Answer> answers;
    int quits; // how often the continuation ran (quit, or the new document)
    bool unsavedAfter;
    const char* fileAfter; // the document's file, "" for none
    const char* unchanged = nullptr; // a file whose bytes stay as they were
    const char* written = nullptr; // a file that now holds a document with two inflexions
};

const char* const guard = "Save this workspace?";
const char* const replace = "Replace existing inflexion?";
const char* const saveDialog = "Save workspace";
const char* const overwrite = "File already exists";

// The table: every path through the guard, the save dialog and the two overwrite questions.
const std::vector<Case>& cases()
{
    static const std::vector<Case> table = {
        { "quit, clean: no question", true, false, Action::quit, {}, 1, false, "own.inflexion" },
        { "quit, Discard", false, true, Action::quit, { { guard, "Discard" } }, 1, true, "" },
        { "quit, Cancel", false, true, Action::quit, { { guard, "Cancel" } }, 0, true, "" },
        { "quit, Escape", false, true, Action::quit, { { guard, "escape" } }, 0, true, "" },
        { "quit, closed", false, true, Action::quit, { { guard, "close" } }, 0, true, "" },
        { "quit, taken away", false, true, Action::quit, { { guard, "cancel" } }, 0, true, "" },
        { "quit, Save untitled, dialog cancelled",
          false,
          true,
          Action::quit,
          { { guard, "Save" }, { saveDialog, "cancel" } },
          0,
          true,
          "" },
        { "quit, Save untitled as a new name",
          false,
          true,
          Action::quit,
          { { guard, "Save" }, { saveDialog, "fresh.inflexion" } },
          1,
          false,
          "fresh.inflexion",
          nullptr,
          "fresh.inflexion" },
        { "quit, Save with a file: no dialog",
          true,
          true,
          Action::quit,
          { { guard, "Save" } },
          1,
          false,
          "own.inflexion",
          nullptr,
          "own.inflexion" },
        { "quit, Save as .inflextion onto an existing .inflexion, Replace: Escape",
          false,
          true,
          Action::quit,
          { { guard, "Save" },
            { saveDialog, "other.inflextion" },
            { replace, "escape", "other.inflexion already exists." } },
          0,
          true,
          "",
          "other.inflexion" },
        { "quit, Replace: Cancel",
          false,
          true,
          Action::quit,
          { { guard, "Save" }, { saveDialog, "other.inflextion" }, { replace, "Cancel" } },
          0,
          true,
          "",
          "other.inflexion" },
        { "quit, Replace: closed",
          false,
          true,
          Action::quit,
          { { guard, "Save" }, { saveDialog, "other.inflextion" }, { replace, "close" } },
          0,
          true,
          "",
          "other.inflexion" },
        { "quit, Replace: hidden",
          false,
          true,
          Action::quit,
          { { guard, "Save" }, { saveDialog, "other.inflextion" }, { replace, "hide" } },
          0,
          true,
          "",
          "other.inflexion" },
        { "quit, Replace: Replace",
          false,
          true,
          Action::quit,
          { { guard, "Save" }, { saveDialog, "other.inflextion" }, { replace, "Replace" } },
          1,
          false,
          "other.inflexion",
          nullptr,
          "other.inflexion" },
        // On Linux these are two files: the forced extension names another one, which exists.
        { "save as x.INFLEXION beside x.inflexion asks",
          false,
          true,
          Action::saveAs,
          { { saveDialog, "other.INFLEXION" }, { replace, "Cancel", "other.inflexion already exists." } },
          0,
          true,
          "",
          "other.inflexion" },
        // The dialog's own question about the typed name: Cancel and Escape go back to the dialog.
        { "save as onto an existing name: the dialog's question, Cancel",
          false,
          true,
          Action::saveAs,
          { { saveDialog, "other.inflexion" }, { overwrite, "Cancel" }, { saveDialog, "cancel" } },
          0,
          true,
          "",
          "other.inflexion" },
        { "save as onto an existing name: the dialog's question, Escape",
          false,
          true,
          Action::saveAs,
          { { saveDialog, "other.inflexion" }, { overwrite, "escape" }, { saveDialog, "cancel" } },
          0,
          true,
          "",
          "other.inflexion" },
        { "save as onto an existing name: Overwrite",
          false,
          true,
          Action::saveAs,
          { { saveDialog, "other.inflexion" }, { overwrite, "Overwrite" } },
          0,
          false,
          "other.inflexion",
          nullptr,
          "other.inflexion" },
        { "save with a file: no dialog",
          true,
          true,
          Action::save,
          {},
          0,
          false,
          "own.inflexion",
          nullptr,
          "own.inflexion" },
        { "new, clean: at once", true, false, Action::newWorkspace, {}, 1, false, "" },
        { "new, Cancel keeps the document",
          true,
          true,
          Action::newWorkspace,
          { { guard, "Cancel" } },
          0,
          true,
          "own.inflexion" },
        { "new, Save then new",
          true,
          true,
          Action::newWorkspace,
          { { guard, "Save" } },
          1,
          false,
          "",
          nullptr,
          "own.inflexion" },
        { "open, the file first, then the guard: Cancel",
          true,
          true,
          Action::open,
          { { "Open inflexion as workspace", "other.inflexion" }, { guard, "Cancel" } },
          0,
          true,
          "own.inflexion" },
        { "open, Discard",
          true,
          true,
          Action::open,
          { { "Open inflexion as workspace", "other.inflexion" }, { guard, "Discard" } },
          0,
          false,
          "other.inflexion" },
        // The document's own file overwritten with one inflexion of it: the rest is still unsaved.
        { "export onto the document's own file",
          true,
          false,
          Action::exportSelected,
          { { "Export inflexion and its contents", "own.inflexion" }, { overwrite, "Overwrite" } },
          0,
          true,
          "own.inflexion" },
        { "export elsewhere leaves the document as it was",
          true,
          false,
          Action::exportSelected,
          { { "Export inflexion and its contents", "part.inflexion" } },
          0,
          false,
          "own.inflexion" },
    };
    return table;
}

// Starts the action as its command does; a quit, or a new document made at once, counts in `quits`.
void start (Flows& editor, Action action, int& quits)
{
    auto& impl = editor.impl();
    switch (action)
    {
        case Action::quit:
            editor.main->requestQuit ([&quits] { ++quits; });
            break;
        case Action::newWorkspace:
            impl.newWorkspace();
            if (!impl.busy && editor.document().getWorkspaceNode().children.empty())
                ++quits;
            break;
        case Action::open:
            impl.chooseAndOpen();
            break;
        case Action::save:
            impl.saveDocument (false, nullptr);
            break;
        case Action::saveAs:
            impl.saveDocument (true, nullptr);
            break;
        case Action::exportSelected:
            impl.exportDocument();
            break;
    }
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

TEST (FileFlows, GuardAndDialogsAsAStateMachine)
{
    for (const auto& c : cases())
    {
        SCOPED_TRACE (c.name);
        juce::TemporaryFile temporary;
        const auto folder = temporary.getFile();
        ASSERT_TRUE (folder.createDirectory());
        Document other;
        other.addInflexion ({ -5.0, 0.0, 0.0 }, {}, 0.0);
        ASSERT_TRUE (other.save (folder.getChildFile ("other.inflexion")).wasOk());

        {
            Flows editor;
            auto& impl = editor.impl();
            auto& document = editor.document();
            const auto first = document.addInflexion ({ 3.0, 0.0, 0.0 }, {}, 0.0);
            if (c.hasFile)
            {
                ASSERT_TRUE (document.save (folder.getChildFile ("own.inflexion")).wasOk());
            }
            if (c.edited)
                document.addInflexion ({ -3.0, 0.0, 0.0 }, {}, 0.0);
            const auto before =
                c.unchanged != nullptr ? bytesOf (folder.getChildFile (c.unchanged)) : juce::MemoryBlock();
            document.select ({ Selection::Kind::inflexion, first });

            int quits = 0;
            start (editor, c.action, quits);
            for (const auto& a : c.answers)
            {
                answer (a, folder);
                // While a quit is being asked, a second quit is the same request: nothing stacks. (A quit
                // during another flow's question is kept and carried out after it.)
                if (impl.busy && c.action == Action::quit)
                {
                    editor.main->requestQuit ([&] { quits += 100; });
                }
            }
            if (c.action == Action::newWorkspace && !c.answers.empty())
                quits += pumpUntil ([&] { return document.getWorkspaceNode().children.empty(); }, 1000) ? 1 : 0;

            pumpMessages (100);
            EXPECT_EQ (findShowingQuestion(), nullptr) << "asked more than the script answers";
            EXPECT_FALSE (impl.busy);
            EXPECT_EQ (quits, c.quits);
            EXPECT_EQ (document.hasUnsavedChanges(), c.unsavedAfter);
            EXPECT_EQ (document.file,
                       juce::String (c.fileAfter).isEmpty() ? juce::File() : folder.getChildFile (c.fileAfter));
            const auto title = editor.title();
            EXPECT_EQ (title.contains (" * "), document.hasUnsavedChanges()) << title;
            if (c.unchanged != nullptr)
            {
                EXPECT_EQ (bytesOf (folder.getChildFile (c.unchanged)), before);
                EXPECT_FALSE (folder
                                  .getChildFile (juce::String (c.unchanged).upToLastOccurrenceOf (".", false, false) +
                                                 ".inflextion")
                                  .existsAsFile());
            }
            if (c.written != nullptr)
            {
                Document read;
                ASSERT_TRUE (read.load (folder.getChildFile (c.written)).wasOk());
                EXPECT_EQ (read.getWorkspaceNode().children.size(), 2u);
                EXPECT_EQ (impl.recentFiles.getFile (0), folder.getChildFile (c.written));
            }
        }
        folder.deleteRecursively();
    }
}

// A document opened from a version 1 file whose touching children no copy can hold: every save refuses in the
// warning box with the sentence that says what to do, and writes nothing. Save, Save As onto a new name or over
// another file, Export of the workspace, and the save that Save in the quit question makes (the window's close
// button asks the same question). The document stays unsaved, the quit does not happen, the recent list stays.
TEST (FileFlows, AVersionOneDocumentThatCannotReopenIsSavedNowhere)
{
    const char* const cannotReopen = "Inflexions that touch in this older document would overlap when reopened; "
                                     "move them apart and save again.";
    struct Case
    {
        const char* name;
        Action action;
        std::vector<Answer> answers;
        const char* target; // the file that keeps its bytes, or is not made
    };
    const Case cases[] = {
        { "save over its own file", Action::save, { { "Kestrovane", "OK", cannotReopen } }, "own.inflexion" },
        { "save as a new name",
          Action::saveAs,
          { { saveDialog, "fresh.inflexion" }, { "Kestrovane", "OK", cannotReopen } },
          "fresh.inflexion" },
        { "save as over another file",
          Action::saveAs,
          { { saveDialog, "other.inflexion" }, { overwrite, "Overwrite" }, { "Kestrovane", "OK", cannotReopen } },
          "other.inflexion" },
        { "export the workspace",
          Action::exportSelected,
          { { "Export inflexion and its contents", "part.inflexion" }, { "Kestrovane", "OK", cannotReopen } },
          "part.inflexion" },
        { "quit, Save",
          Action::quit,
          { { guard, "Save" }, { "Kestrovane", "escape", cannotReopen } },
          "own.inflexion" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::TemporaryFile temporary;
        const auto folder = temporary.getFile();
        ASSERT_TRUE (folder.createDirectory());
        const auto own = folder.getChildFile ("own.inflexion");
        ASSERT_TRUE (juce::File (KESTROVANE_VERSION_ONE_FILES)
                         .getChildFile ("off-line-towards-a-free-sibling.inflexion")
                         .copyFileTo (own));
        Document other;
        other.addInflexion ({ -5.0, 0.0, 0.0 }, {}, 0.0);
        ASSERT_TRUE (other.save (folder.getChildFile ("other.inflexion")).wasOk());
        const auto target = folder.getChildFile (c.target);
        const auto before = bytesOf (target);
        const auto existed = target.existsAsFile();

        {
            Flows editor;
            auto& impl = editor.impl();
            auto& document = editor.document();
            editor.main->openDocument (own);
            ASSERT_TRUE (pumpUntil ([&] { return document.file == own; }, 5000));
            ASSERT_FALSE (document.addInflexion ({ 6.0, 6.0, 0.0 }, {}, 0.0).isEmpty());
            document.select ({}); // an export then writes the workspace
            const auto recent = impl.recentFiles.getAllFilenames();

            int quits = 0;
            start (editor, c.action, quits);
            for (const auto& a : c.answers)
                answer (a, folder);
            pumpMessages (100);
            EXPECT_EQ (findShowingQuestion(), nullptr) << "asked more than the script answers";
            EXPECT_FALSE (impl.busy);
            EXPECT_EQ (quits, 0);
            EXPECT_TRUE (document.hasUnsavedChanges());
            EXPECT_EQ (document.file, own);
            EXPECT_TRUE (editor.title().contains (" * ")) << editor.title();
            EXPECT_EQ (impl.recentFiles.getAllFilenames(), recent);
        }
        EXPECT_EQ (target.existsAsFile(), existed);
        if (existed)
        {
            EXPECT_EQ (bytesOf (target), before);
        }
        folder.deleteRecursively();
    }
}

// A failure to keep the recent list behind a quit is read before the editor quits, and the document is saved.
TEST (FileFlows, RecentListFailureBehindAQuitIsShownFirst)
{
    juce::TemporaryFile temporary;
    const auto folder = temporary.getFile();
    ASSERT_TRUE (folder.createDirectory());
    Flows editor;
    auto& document = editor.document();
    document.addInflexion ({ 3.0, 0.0, 0.0 }, {}, 0.0);
    ASSERT_TRUE (document.save (folder.getChildFile ("own.inflexion")).wasOk());
    document.addInflexion ({ -3.0, 0.0, 0.0 }, {}, 0.0);

    // A folder where the settings file should be: no save can replace it.
    editor.settingsFile().deleteFile();
    ASSERT_TRUE (editor.settingsFile().createDirectory());

    int quits = 0;
    editor.main->requestQuit ([&] { ++quits; });
    answer ({ guard, "Save" }, folder);
    ASSERT_TRUE (pumpUntil ([] { return findShowing<juce::AlertWindow>() != nullptr; }, 5000));
    pumpMessages (100);
    EXPECT_EQ (quits, 0);
    EXPECT_FALSE (document.hasUnsavedChanges());
    EXPECT_TRUE (editor.impl().busy);
    answer ({ "Kestrovane", "escape", "Could not save Kestrovane's recent documents." }, folder);
    EXPECT_TRUE (pumpUntil ([&] { return quits == 1; }, 5000));
    EXPECT_FALSE (editor.impl().busy);
    editor.settingsFile().deleteRecursively();
}

TEST (FileFlows, RecentRowOfTheInWindowMenuOpensTheFileItShows)
{
    juce::TemporaryFile temporary;
    const auto folder = temporary.getFile();
    ASSERT_TRUE (folder.createDirectory());
    Flows editor;
    auto& impl = editor.impl();
    for (const auto* name : { "a.inflexion", "b.inflexion" })
    {
        Document d;
        d.addInflexion ({ 2.0, 0.0, 0.0 }, {}, 0.0);
        ASSERT_TRUE (d.save (folder.getChildFile (name)).wasOk());
        impl.recentFiles.addFile (folder.getChildFile (name));
    }
    impl.openMenu (0);
    const auto& rows = impl.menuModal->getCategory (0)->items;
    const auto row = std::find_if (rows.begin(), rows.end(), [] (const auto& r) { return r.name == "a.inflexion"; });
    ASSERT_NE (row, rows.end());
    const auto id = row->id;

    // The list changes behind the open menu (a second launch opened another document).
    impl.recentFiles.addFile (folder.getChildFile ("c.inflexion"));
    impl.menuModal->onItemChosen (id);
    EXPECT_TRUE (pumpUntil ([&] { return editor.document().file == folder.getChildFile ("a.inflexion"); }, 5000));
    folder.deleteRecursively();
}

// A large workspace costs one scene build to open, made for the document's own camera.
TEST (FileFlows, OpeningADocumentBuildsItsSceneOnceWithItsStoredView)
{
    juce::TemporaryFile temporary;
    const auto folder = temporary.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("turned.inflexion");
    {
        Document d;
        d.addInflexion ({ 2.0, 0.0, 0.0 }, {}, 0.0);
        DocumentView view;
        view.workspace = d.state.rootId;
        view.yaw = 1.25;
        view.zoom = 2.0;
        d.storedView = view;
        ASSERT_TRUE (d.save (file).wasOk());
    }
    Flows editor;
    auto& view = WorkspaceViewTestAccess::impl (editor.impl().workspaceView);
    const auto before = view.scenesBuilt;
    editor.main->openDocument (file);
    ASSERT_TRUE (pumpUntil ([&] { return editor.document().file == file; }, 5000));
    EXPECT_EQ (view.scenesBuilt - before, 1u);
    EXPECT_DOUBLE_EQ (view.camera.yaw, 1.25);
    EXPECT_DOUBLE_EQ (view.camera.zoom, 2.0);
    EXPECT_EQ (editor.impl().workspaceView.captureView().yaw, 1.25);
    folder.deleteRecursively();
}

TEST (FileFlows, DropsOfFoldersAndOtherFilesAreRefused)
{
    Flows editor;
    juce::TemporaryFile temporary;
    const auto folder = temporary.getFile();
    ASSERT_TRUE (folder.getChildFile ("x.inflexion").createDirectory());
    const auto title = editor.title();
    editor.main->filesDropped ({ folder.getChildFile ("x.inflexion").getFullPathName() }, 5, 5);
    pumpMessages (100);
    EXPECT_FALSE (editor.main->isInterestedInFileDrag ({ folder.getChildFile ("x.inflexion").getFullPathName() }));
    EXPECT_EQ (findShowingQuestion(), nullptr);
    EXPECT_EQ (editor.title(), title);
    folder.deleteRecursively();
}

TEST (FileNames, ExportProposals)
{
    struct Row
    {
        const char* name;
        const char* file;
    };
    const Row rows[] = {
        { "Harbour", "Harbour.inflexion" },
        { "", "Inflexion.inflexion" },
        { "   ", "Inflexion.inflexion" },
        { ".", "Inflexion.inflexion" },
        { "..", "Inflexion.inflexion" },
        { ".hidden", "hidden.inflexion" },
        { "a/b:c?", "abc.inflexion" },
        { "///", "Inflexion.inflexion" },
        { "line\nbreak\t", "linebreak.inflexion" },
        { "Trailing. . ", "Trailing.inflexion" },
        { "con", "Inflexion.inflexion" },
        { "LPT1.x", "Inflexion.inflexion" },
        { "COM10", "COM10.inflexion" },
        { "Console", "Console.inflexion" },
    };
    for (const auto& r : rows)
        EXPECT_EQ (exportFileName (r.name), juce::String (r.file)) << r.name;
    const auto longName = exportFileName (juce::String::repeatedString ("x", 300));
    EXPECT_LE (longName.length(), 128);
    EXPECT_TRUE (longName.endsWith (".inflexion"));
}

TEST (FileNames, RestoredRecentListLeavesOutBlankRepeatedAndPartialLines)
{
    EXPECT_EQ (
        cleanRecentDocuments ("/a.inflexion\n\n/b.inflexion\r\n/a.inflexion\n  \nrelative.inflexion\n/B.inflexion\n"),
        juce::String ("/a.inflexion\n/b.inflexion\n/B.inflexion"));
    EXPECT_EQ (cleanRecentDocuments (""), juce::String());

    // Through the settings the editor starts with, cut to ten after the repeats are gone.
    juce::StringArray lines;
    for (int i = 0; i < 12; ++i)
        lines.add ("/d/" + juce::String (i) + ".inflexion\n/d/0.inflexion");
    juce::TemporaryFile temporary;
    temporary.getFile().createDirectory();
    const auto settingsFile = temporary.getFile().getChildFile ("Kestrovane.settings");
    {
        juce::PropertiesFile settings (settingsFile, {});
        settings.setValue ("recentDocuments", lines.joinIntoString ("\n"));
        ASSERT_TRUE (settings.saveIfNeeded());
    }
    ::setenv ("KESTROVANE_UPDATE_FEED", "", 1);
    {
        MainComponent main (settingsFile);
        auto& recent = MainComponentTestAccess::impl (main).recentFiles;
        ASSERT_EQ (recent.getNumFiles(), 10);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ (recent.getFile (i), juce::File ("/d/" + juce::String (i) + ".inflexion"));
    }
    ::unsetenv ("KESTROVANE_UPDATE_FEED");
    temporary.getFile().deleteRecursively();
}
} // namespace
} // namespace kestrovane::testing
