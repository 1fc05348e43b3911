#include "updater/AppUpdater.h"

#include <atomic>
#include <cstdlib>

namespace kestrovane
{
#if JUCE_WINDOWS
const char* const AppUpdater::defaultPlatform = "windows";
#else
const char* const AppUpdater::defaultPlatform = "linux";
#endif
const char* const AppUpdater::defaultFeedRoot = "https://updates.orvantle.invalid";

namespace
{
constexpr juce::int64 checkIntervalMs = 86400000;
constexpr juce::int64 manifestLimit = 1048576;
constexpr juce::int64 releaseLimit = 1073741824;
const char* const boxTitle = "Kestrovane updates";

using Parent = juce::Component::SafePointer<juce::Component>;

// One request for the guard's consent. Dropped by the guard without being granted, it says so once.
struct Permission
{
    ~Permission()
    {
        if (!granted && onAbandon)
            onAbandon();
    }

    std::atomic<bool> granted { false };
    std::function<void()> onAbandon;
};

bool isOfferable (const orv::UpdateInfo& info)
{
    return isSafeHttpsUrl (info.url) && info.sha256.length() == 64 &&
           info.sha256.containsOnly ("0123456789abcdefABCDEF") && info.size >= 0 && info.size <= releaseLimit;
}
} // namespace

struct AppUpdater::Impl
{
    enum class Stage
    {
        idle,
        checking,
        offering,
        downloading,
        awaitingPermission,
        installing,
        quitting
    };

    using WorkStep = std::function<void (Work&)>;
    using DoneStep = std::function<void (Impl&)>;
    using FailStep = std::function<void (Impl&, const juce::String&)>;

    Impl (AppUpdater& updater, juce::Component& parentComponent, Options optionsToUse)
        : owner (updater)
        , parent (&parentComponent)
        , options (std::move (optionsToUse))
    {
        auto root = options.builtInFeedRoot.trim();
        // Set at all, even to nothing, the variable decides.
        if (const auto* value = std::getenv ("KESTROVANE_UPDATE_FEED"))
            root = juce::String::fromUTF8 (value).trim();

        if (root.isEmpty())
        {
            configurationMessage = "Updates are not configured for this build. No update feed URL has been supplied.";
        }
        else if (!isSafeHttpsUrl (root) || root.containsChar ('?'))
        {
            configurationMessage = "The update feed root must be an HTTPS URL without a query or fragment.";
            configurationFault = true;
        }
        else
            client = std::make_unique<orv::UpdaterClient> (orv::UpdaterClient::Config { "kestrovane", options.platform,
                                                                                        options.currentVersion, root,
                                                                                        checkIntervalMs },
                                                           nullptr);
    }

    ~Impl()
    {
        // A cancelled job posts nothing; the wait ends once the running one has returned.
        work->cancel();
        pool.removeAllJobs (true, -1);
    }

    juce::WeakReference<AppUpdater> self() { return juce::WeakReference<AppUpdater> (&owner); }

    void enter (Stage next)
    {
        stage = next;
        // No network wait holds the user's work up, a check or a download however slow: only the offer's
        // question and the install from the unsaved-changes guard on do.
        busy = next == Stage::offering || next == Stage::awaitingPermission || next == Stage::installing ||
               next == Stage::quitting;
    }

    void check (bool userInitiated)
    {
        if (parent == nullptr)
            return;
        // The user asks while the automatic check runs: its outcome is then theirs, with a box.
        if (stage == Stage::checking && userInitiated)
        {
            checkByUser = true;
            return;
        }
        if (stage != Stage::idle)
            return;
        if (client == nullptr)
        {
            if (userInitiated)
                showMessage (configurationMessage, configurationFault);
            return;
        }
        if (!userInitiated && client->isWithinCheckInterval())
            return;

        checkByUser = userInitiated;
        enter (Stage::checking);
        ++generation;
        auto read = std::make_shared<std::optional<orv::UpdateInfo>>();
        const auto url = client->getManifestUrl();
        juce::WeakReference<orv::UpdaterClient> checkingClient (client.get());
        run (
            [url, read, platform = options.platform, version = options.currentVersion] (Work& w) {
                juce::MemoryOutputStream buffer ((size_t) 256);
                fetchHttps (url, buffer, manifestLimit, w, 0);
                // Read here: a megabyte of JSON held the message thread, and the window with it, for as
                // long as it took. The formats go here too: the editor reads none (nor has it a veto that
                // could), and freeing half a million of them held the message thread 17 ms.
                if (const auto text = orv::manifestTextFrom (buffer.getData(), buffer.getDataSize()))
                {
                    *read = orv::UpdaterClient::parseManifest (*text, platform, version);
                    (*read)->formats.clear();
                }
            },
            [read, checkingClient] (Impl& impl) {
                if (checkingClient != nullptr)
                    impl.judge (std::move (*read), impl.checkByUser);
            },
            [] (Impl& impl, const juce::String& text) { impl.reportCheckFailure (text, impl.checkByUser); });
        setStatus ("Checking for Kestrovane updates...");
    }

    // The check result, as read on the worker (nothing when the body is not UTF-8): is this the app's
    // manifest, is there something newer, may it be offered. Product and kind are the manifest's own here;
    // a text that is not JSON has neither.
    void judge (std::optional<orv::UpdateInfo> read, bool userInitiated)
    {
        if (!read || read->product != "kestrovane" || read->kind != "app")
            return reportCheckFailure ("The update feed does not describe the Kestrovane app.", userInitiated);

        const auto info = client->evaluateParsedManifest (std::move (*read));
        if (!info.isUsable())
            return reportCheckFailure (info.error.isNotEmpty() ? info.error : "Invalid update manifest.",
                                       userInitiated);

        client->recordCheckTime();
        removeOldStagingFoldersLater();
        enter (Stage::idle);
        if (!info.available)
        {
            if (userInitiated)
                showMessage ("Kestrovane is up to date (" + options.currentVersion + ").", false);
            else
                setStatus ("Kestrovane is up to date.");
            return;
        }
        // Skipped: the check says nothing more, and takes back what it said.
        if (!userInitiated && !client->shouldOfferVersion (info.version))
            return setStatus ({});
        if (!isOfferable (info))
            return reportCheckFailure (
                "The release must provide an HTTPS artifact and a valid SHA-256 checksum within the size limit.",
                userInitiated);
        offer (info);
    }

    // Staging folders pile up beside the program, one per update tried; the newest ones are kept.
    void removeOldStagingFoldersLater()
    {
        run (
            [executable = options.executable] (Work&) {
                try
                {
                    removeOldStagingFolders (executable == juce::File() ? getRunningExecutable() : executable);
                }
                catch (const Failure&)
                {}
            },
            [] (Impl&) {});
    }

    // An automatic check runs at every start-up: offline, a box each time would only be in the way.
    void reportCheckFailure (const juce::String& text, bool userInitiated)
    {
        if (userInitiated)
            return showMessage (text, true);
        enter (Stage::idle);
        setStatus (text);
    }

    void offer (const orv::UpdateInfo& info)
    {
        enter (Stage::offering);
        // The question is the check's answer: nothing of the check stays behind it, or after Later or Skip.
        setStatus ({});
        UpdateBox box;
        box.icon = juce::MessageBoxIconType::InfoIcon;
        box.title = "Kestrovane update available";
        box.message = "Kestrovane " + info.version +
                      " is available. Install and restart? Your current application will be kept as a recovery backup.";
        box.buttons = { "Later", "Install", "Skip" };
        // Closing the question is no decision: it must never skip the version.
        box.dismissal = 0;
        ask (box, [updater = self(), safeParent = parent, info] (int choice) {
            auto* live = updater.get();
            if (live == nullptr || safeParent == nullptr)
                return;
            auto& impl = *live->impl;
            impl.enter (Stage::idle);
            if (choice == 1)
                impl.download (info);
            else if (choice == 2)
                impl.client->skipVersion (info.version);
        });
    }

    void download (const orv::UpdateInfo& info)
    {
        if (!owner.unsavedDocumentGuard)
            return showMessage (
                "Installation is unavailable: the application's unsaved-document guard has not been connected.", true);

        // Found out before the download: a program started through a link could only be refused after it.
        juce::File target;
        try
        {
            target = options.executable == juce::File() ? getRunningExecutable() : options.executable;
            failUnless (!target.isSymbolicLink(), "Self-update will not replace a symbolic link.");
        }
        catch (const Failure& failure)
        {
            return showMessage (failure.message, true);
        }

        enter (Stage::downloading);
        auto staged = std::make_shared<Staged>();
        run (
            [staged, info, target] (Work& w) {
                // A lock left by an earlier failed install would stop the swap only after the editor quit.
                checkNoStaleInstallLock (target);
                *staged = stageUpdateBeside (target, info, w);
            },
            [staged] (Impl& impl) { impl.requestPermission (staged); });
        setStatus ("Downloading and verifying Kestrovane " + info.version + "...");
    }

    void requestPermission (const std::shared_ptr<Staged>& staged)
    {
        const auto guard = owner.unsavedDocumentGuard;
        if (!guard)
            return showMessage ("The unsaved-document guard is no longer available.", true);

        enter (Stage::awaitingPermission);
        const auto cycle = generation;
        auto permission = std::make_shared<Permission>();
        permission->onAbandon = [updater = self(), safeParent = parent, cycle] {
            juce::MessageManager::callAsync ([updater, safeParent, cycle] {
                auto* live = updater.get();
                if (live == nullptr || safeParent == nullptr || live->impl->generation != cycle)
                    return;
                live->impl->enter (Stage::idle);
                live->impl->setStatus ("Update postponed. The running application was not changed.");
            });
        };
        auto proceed = [updater = self(), safeParent = parent, staged, permission, cycle] {
            if (permission->granted.exchange (true))
                return;
            juce::MessageManager::callAsync ([updater, safeParent, staged, cycle] {
                auto* live = updater.get();
                if (live != nullptr && safeParent != nullptr && live->impl->generation == cycle)
                    live->impl->installAfterPermission (staged);
            });
        };
        permission.reset();
        guard (std::move (proceed));
    }

    void installAfterPermission (const std::shared_ptr<Staged>& staged)
    {
        enter (Stage::installing);
        const auto editor = options.editorProcess;
        run (
            [staged, editor] (Work& w) {
                try
                {
                    if (editor)
                        launchInstallHelper (*staged, w, *editor);
                    else
                        launchInstallHelper (*staged, w);
                }
                catch (const Failure& failure)
                {
                    throw Failure { failure.message + "\nRecovery files: " + staged->root.getFullPathName() };
                }
            },
            [staged] (Impl& impl) { impl.armAndQuit (*staged); });
        setStatus ("Preparing restart. Recovery files: " + staged->root.getFullPathName());
    }

    // The script is ready and waits for this process to end.
    void armAndQuit (const Staged& staged)
    {
        const auto quit = options.quit;
        if (!quit && juce::JUCEApplicationBase::getInstance() == nullptr)
            return showMessage ("Cannot restart outside a JUCE application. The update helper remains disarmed.", true);
        if (!staged.root.getChildFile ("armed").replaceWithText ("install", false, false, "\r\n"))
            return showMessage ("Cannot authorize the update helper. The running app was not changed.", true);

        // The unsaved-changes question was answered in the permission step; busy stays set to the end.
        enter (Stage::quitting);
        if (quit)
            quit();
        else
            juce::JUCEApplicationBase::quit();
    }

    bool stopForQuit()
    {
        if (stage != Stage::checking && stage != Stage::downloading)
            return stage == Stage::idle;
        const auto wasDownloading = stage == Stage::downloading;
        // The job finds its record cancelled and posts nothing; a later cycle gets a record of its own.
        work->cancel();
        work = std::make_shared<Work>();
        ++generation;
        enter (Stage::idle);
        if (wasDownloading)
            setStatus ("Update postponed. The running application was not changed.");
        return true;
    }

    void run (WorkStep workStep, DoneStep doneStep, FailStep failStep = {})
    {
        pool.addJob ([updater = self(), safeParent = parent, shared = work, workStep = std::move (workStep),
                      doneStep = std::move (doneStep), failStep = std::move (failStep)] {
            juce::String error;
            try
            {
                shared->throwIfCancelled();
                workStep (*shared);
            }
            catch (const Failure& failure)
            {
                error = failure.message;
            }
            catch (const std::exception& exception)
            {
                error = juce::String::fromUTF8 (exception.what());
            }
            if (shared->cancelled)
                return;

            juce::MessageManager::callAsync ([updater, safeParent, error, doneStep, failStep] {
                auto* live = updater.get();
                if (live == nullptr || safeParent == nullptr)
                    return;
                auto& impl = *live->impl;
                if (error.isEmpty())
                    doneStep (impl);
                else if (failStep)
                    failStep (impl, error);
                else
                    impl.showMessage (error, true);
            });
        });
    }

    static UpdateBox messageBox (const juce::String& text, bool isError)
    {
        UpdateBox box;
        box.icon = isError ? juce::MessageBoxIconType::WarningIcon : juce::MessageBoxIconType::InfoIcon;
        box.title = boxTitle;
        box.message = text;
        return box;
    }

    // The box's words stand in the status while it is open and go with it, unless the updater has said
    // something since: otherwise they stayed there long after the box, until some other action replaced them.
    void showMessage (const juce::String& text, bool isError)
    {
        enter (Stage::idle);
        setStatus (text);
        if (parent != nullptr)
            ask (messageBox (text, isError), [updater = self(), said = statusesSaid] (int) {
                if (auto* live = updater.get(); live != nullptr && live->impl->statusesSaid == said)
                    live->impl->setStatus ({});
            });
    }

    void ask (const UpdateBox& box, std::function<void (int)> answer)
    {
        if (options.ask)
            options.ask (box, std::move (answer));
        else
            showUpdateBox (box, parent.getComponent(), std::move (answer));
    }

    void setStatus (const juce::String& text)
    {
        ++statusesSaid;
        // A copy, in case the owner replaces the hook while it runs.
        const auto hook = owner.onStatus;
        if (hook)
            hook (text);
    }

    AppUpdater& owner;
    Parent parent;
    Options options;
    std::unique_ptr<orv::UpdaterClient> client;
    std::shared_ptr<Work> work = std::make_shared<Work>();
    juce::ThreadPool pool { 1 };
    bool busy = false;
    bool checkByUser = false;
    Stage stage = Stage::idle;
    juce::int64 generation = 0;
    juce::int64 statusesSaid = 0; // by setStatus, so that a closed box knows whether its words are the last
    juce::String configurationMessage;
    bool configurationFault = false; // the feed root is set but refused
};

AppUpdater::AppUpdater (juce::Component& parent)
    : AppUpdater (parent, Options {})
{}

AppUpdater::AppUpdater (juce::Component& parent, Options options)
    : impl (std::make_unique<Impl> (*this, parent, std::move (options)))
{
    juce::MessageManager::callAsync ([updater = impl->self(), safeParent = Parent (&parent)] {
        if (auto* live = updater.get(); live != nullptr && safeParent != nullptr)
            live->impl->check (false);
    });
}

AppUpdater::~AppUpdater()
{
    // Steps still queued must find the updater gone before its state goes.
    masterReference.clear();
    impl.reset();
}

void AppUpdater::checkForUpdates (bool userInitiated)
{
    impl->check (userInitiated);
}

bool AppUpdater::isBusy() const
{
    return impl->busy;
}

bool AppUpdater::stopForQuit()
{
    return impl->stopForQuit();
}
} // namespace kestrovane
