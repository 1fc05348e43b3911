#include "tests/app/EditorProcess.h"
#include "tests/app/IdleDocuments.h"

#include <gtest/gtest.h>

#include <csignal>

// The editor's executable left alone with a document open: what it costs while nothing moves.

namespace kestrovane::testing
{
namespace
{
const juce::File editor { KESTROVANE_EDITOR };

TEST (EditorIdle, AnOpenDocumentWithNothingMovingWakesRarely)
{
    UserHome user;
    const auto documents = user.root.getChildFile ("documents");
    documents.createDirectory();
    const auto file = writeHundredChildren (documents.getChildFile ("Hundred.inflexion"));
    ASSERT_TRUE (file.existsAsFile());
    EditorProcess process (editor, { file.getFullPathName() }, user);
    ASSERT_TRUE (process.findWindow ("Hundred - Kestrovane").isNotEmpty());
    settleIdle();

    const auto threads = measureThreadUse (process.pid(), 5000);
    UseRate use;
    for (const auto& thread : threads)
    {
        use.cpuPercent += thread.rate.cpuPercent;
        use.wakeupsPerSecond += thread.rate.wakeupsPerSecond;
        use.preemptionsPerSecond += thread.rate.preemptionsPerSecond;
    }
    std::printf ("idle editor: %.2f%% of a core, %.1f wakeups and %.1f preemptions a second\n%s", use.cpuPercent,
                 use.wakeupsPerSecond, use.preemptionsPerSecond, describeThreadUse (threads).toRawUTF8());
    // The switches the editor asks for itself are its wakeups; preemption depends on what else the machine runs.
    // The goal is the shipped build's: the instrumented one only reports its figure.
    if (!underSanitizers())
    {
        EXPECT_LT (use.wakeupsPerSecond, 50.0);
    }
    // Threads without work sleep until they get some: the updater's pool has no job, and JUCE's timer thread,
    // found by its name, wakes only for timers that are due.
    auto timerThreads = 0;
    for (const auto& thread : threads)
    {
        if (thread.name == "Pool")
        {
            EXPECT_EQ (thread.rate.wakeupsPerSecond, 0.0) << "the idle pool thread " << thread.tid << " polls";
        }
        if (thread.name == "JUCE Timer")
            ++timerThreads;
    }
    EXPECT_EQ (timerThreads, 1) << "JUCE's timer thread has a name";

    process.signal (SIGTERM);
    EXPECT_EQ (process.waitForExit(), 0);
}
} // namespace
} // namespace kestrovane::testing
