#pragma once

#include "updater/InstallScript.h"
#include "updater/UpdateBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace kestrovane
{
/*  The editor's self-updater. One update cycle runs at a time: check the feed, offer a newer release,
    download, verify and stage it, ask the owner's unsaved-document guard, start the install script, arm
    it and quit; the script swaps the executable once the process has ended and starts the new one.

    Everything the user sees is a status text passed to onStatus or a box titled "Kestrovane updates"
    (plus the offer's question). Every failure ends the cycle with the running installation unchanged.
    Failures of an automatic check reach the status only, so an editor started offline shows no box.

    The owner creates it last and destroys it first; destruction cancels the running job and waits for
    it. The network and file steps, and the reading of the manifest, run on its one worker thread;
    everything else, the hooks included, on the message thread.
*/
class AppUpdater
{
public:
    static const char* const defaultPlatform; // "linux", or "windows" there
    // An HTTPS origin under the maker's name that resolves nowhere until the maker's feed is published.
    static const char* const defaultFeedRoot;

    // What the owner may set in place of the editor's defaults; the editor itself keeps them all.
    struct Options
    {
        juce::String currentVersion = "0.1.3";
        juce::String platform = defaultPlatform;
        // Replaced by the environment variable "KESTROVANE_UPDATE_FEED" when that is set, even to nothing.
        juce::String builtInFeedRoot = defaultFeedRoot;
        // The executable an install replaces; none: the running one.
        juce::File executable;
        // The process whose end the install script waits for; none: this one.
        std::optional<EditorProcess> editorProcess;
        // How boxes are shown; empty: desktop windows centred on the parent (showUpdateBox).
        AskUpdateBox ask;
        // How the application ends once the script is armed; empty: JUCEApplicationBase::quit, and the
        // install is refused when no JUCE application runs.
        std::function<void()> quit;
    };

    // Reads the feed configuration and posts one automatic check. Boxes are centred on parent; once
    // parent is gone nothing is shown and posted steps do nothing.
    explicit AppUpdater (juce::Component& parent);
    AppUpdater (juce::Component& parent, Options options);
    ~AppUpdater();

    // Starts an update cycle unless one runs. An automatic check keeps to the 24-hour interval and to a
    // skipped version; a user's check does not, and reports every outcome in a box.
    void checkForUpdates (bool userInitiated);
    // True while the offer's question is open, and from the unsaved-document guard on while the install
    // goes ahead: the owner then refuses commands and holds back file opening and quitting. A check or a
    // download never is, however slow the feed: the user goes on working meanwhile.
    bool isBusy() const;
    // Ends a running check or download, neither of which a quit waits for, and says whether the updater
    // now lets the application quit: false while the offer, the permission step or the install holds it.
    bool stopForQuit();

    // Every status text; an empty one takes the last one back (the check that said it has ended without a
    // result of its own to show, or the box that said it was closed). May stay empty.
    std::function<void (const juce::String&)> onStatus;
    // Asked before installing, with proceed: the owner calls proceed (once is enough, from any thread)
    // when the user may go on after saving or discarding, or drops it when the user cancelled. Without it
    // nothing is installed.
    std::function<void (std::function<void()> proceed)> unsavedDocumentGuard;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AppUpdater)
    JUCE_DECLARE_NON_COPYABLE (AppUpdater)
};
} // namespace kestrovane
