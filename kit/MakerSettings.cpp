#include "kit/MakerSettings.h"

#include <chrono>
#include <cmath>
#include <map>
#include <mutex>

namespace MakerSettings
{
namespace
{
juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Orvantle";
    options.folderName = "Orvantle";
    options.filenameSuffix = "settings";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    // Writers save explicitly after reloading under the lock; a delayed save would write back a stale copy
    // over keys that another writer put there in the meantime.
    options.millisecondsBeforeSaving = -1;
    return options;
}

// One lock object per file for the whole process: POSIX record locks belong to the process, so a second
// object on the same lock file would succeed at once and release the first one's lock when it closed.
juce::InterProcessLock& lockFor (const juce::File& file)
{
    static juce::CriticalSection mutex;
    static std::map<juce::String, std::unique_ptr<juce::InterProcessLock>> locks;
    const juce::ScopedLock sl (mutex);
    // Named after the file's path, so that each user's file, and each test's redirected one, has its own lock.
    const auto name = "Orvantle.settings." + juce::String::toHexString (file.getFullPathName().hashCode64());
    auto& lock = locks[name];
    if (lock == nullptr)
        lock = std::make_unique<juce::InterProcessLock> (name);
    return *lock;
}

// Keeps the threads of this process apart, which the inter-process lock does not.
std::timed_mutex& writers()
{
    static std::timed_mutex mutex;
    return mutex;
}

// JUCE's lock is taken by polling every 10 ms, here and in the maker's other programs. A process whose
// threads took it again the moment it was released would keep every other process out for as long as
// they kept writing, so each hold of this process begins at least this long after its last one ended.
constexpr double turnGapMs = 15.0;
double lastReleaseMs = 0.0; // guarded by writers()
} // namespace

juce::File getFile()
{
    const auto options = settingsOptions();
#if JUCE_LINUX || JUCE_BSD
    // JUCE would put a visible "Orvantle" folder into the home folder; settings belong under XDG_CONFIG_HOME.
    auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    auto folder = juce::File::isAbsolutePath (configHome)
                      ? juce::File (configHome)
                      : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
    return folder.getChildFile (options.folderName)
        .getChildFile (options.applicationName + "." + options.filenameSuffix);
#else
    return options.getDefaultFile();
#endif
}

std::unique_ptr<juce::PropertiesFile> read()
{
    auto options = settingsOptions();
    options.doNotSave = true;
    return std::make_unique<juce::PropertiesFile> (getFile(), options);
}

bool update (const std::function<void (juce::PropertySet&)>& change, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds (juce::jmax (0, timeoutMs));

    const std::unique_lock<std::timed_mutex> thread (writers(), deadline);
    if (!thread.owns_lock())
        return false;

    const auto file = getFile();
    auto& processLock = lockFor (file);
    const auto leftMs = [&deadline] {
        return (double) std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
    };
    const auto turnMs = lastReleaseMs + turnGapMs - juce::Time::getMillisecondCounterHiRes();
    if (turnMs > 0.0)
        juce::Thread::sleep ((int) std::ceil (juce::jmin (turnMs, leftMs())));

    // Held from reading to writing, so that no other process's save falls in between and is lost.
    if (!processLock.enter ((int) juce::jmax (0.0, leftMs())))
        return false;
    const juce::ScopeGuard unlock { [&processLock] {
        processLock.exit();
        lastReleaseMs = juce::Time::getMillisecondCounterHiRes();
    } };

    // Both locks are held, so this file needs no lock of its own.
    juce::PropertiesFile settings (file, settingsOptions());
    if (!settings.isValidFile())
    {
        settings.setNeedsToBeSaved (false);
        return false;
    }

    change (settings);
    const auto saved = settings.saveIfNeeded();
    // Nothing more to write when the file closes, whether or not the save went through.
    settings.setNeedsToBeSaved (false);
    return saved;
}

std::unique_ptr<juce::PropertiesFile> open()
{
    const auto file = getFile();
    auto options = settingsOptions();
    options.processLock = &lockFor (file);
    return std::make_unique<juce::PropertiesFile> (file, options);
}
} // namespace MakerSettings
