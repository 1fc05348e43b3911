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

    const auto use = measureUse (process.pid(), 5000);
    std::printf ("idle editor: %.2f%% of a core, %.1f wakeups and %.1f preemptions a second\n", use.cpuPercent,
                 use.wakeupsPerSecond, use.preemptionsPerSecond);
    // The switches the editor asks for itself are its wakeups; preemption depends on what else the machine runs.
    // The goal is the shipped build's: the instrumented one only reports its figure.
    if (!underSanitizers())
    {
        EXPECT_LT (use.wakeupsPerSecond, 50.0);
    }

    process.signal (SIGTERM);
    EXPECT_EQ (process.waitForExit(), 0);
}
} // namespace
} // namespace kestrovane::testing
