#include "document/Document.h"
#include "tests/app/EditorProcess.h"

#include <gtest/gtest.h>

#include <csignal>

// The editor's executable left alone with a document open: what it costs while nothing moves.

namespace kestrovane::testing
{
namespace
{
const juce::File editor { KESTROVANE_EDITOR };

// A document whose root holds a hundred small children in a grid.
juce::File writeHundredChildren (const juce::File& file)
{
    Document d;
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE (d.addInflexion ({ -7.2 + 1.6 * (i % 10), -7.2 + 1.6 * (i / 10), 0.0 }, {}, 0.0).isNotEmpty());
    d.select ({});
    EXPECT_TRUE (d.save (file).wasOk());
    return file;
}

// What every thread of a process has used so far: CPU in clock ticks and context switches.
struct ProcessUse
{
    long long cpuTicks = 0;
    long long voluntarySwitches = 0;
    long long involuntarySwitches = 0;
};

ProcessUse useOf (int pid)
{
    ProcessUse use;
    for (const auto& task :
         juce::File ("/proc/" + juce::String (pid) + "/task").findChildFiles (juce::File::findDirectories, false))
    {
        // utime and stime are the 14th and 15th fields, counted after the parenthesised name.
        const auto stat = task.getChildFile ("stat").loadFileAsString();
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
        if (fields.size() > 13)
            use.cpuTicks += fields[11].getLargeIntValue() + fields[12].getLargeIntValue();
        for (const auto& line : juce::StringArray::fromLines (task.getChildFile ("status").loadFileAsString()))
        {
            if (line.startsWith ("voluntary_ctxt_switches:"))
                use.voluntarySwitches += line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
            else if (line.startsWith ("nonvoluntary_ctxt_switches:"))
                use.involuntarySwitches += line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
        }
    }
    return use;
}

TEST (EditorIdle, AnOpenDocumentWithNothingMovingCostsAlmostNothing)
{
    UserHome user;
    const auto documents = user.root.getChildFile ("documents");
    documents.createDirectory();
    const auto file = writeHundredChildren (documents.getChildFile ("Hundred.inflexion"));
    EditorProcess process (editor, { file.getFullPathName() }, user);
    const auto window = process.findWindow ("Hundred - Kestrovane");
    ASSERT_TRUE (window.isNotEmpty());
    // The pointer rests outside the window; start-up, the first frames and the caret's first blinks settle.
    runCommand ({ "xdotool", "mousemove", "0", "0" });
    juce::Thread::sleep (4000);

    const auto seconds = 5.0;
    const auto before = useOf (process.pid());
    const auto start = juce::Time::getMillisecondCounterHiRes();
    juce::Thread::sleep ((int) (seconds * 1000));
    const auto after = useOf (process.pid());
    const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;

    const auto ticksPerSecond = (double) sysconf (_SC_CLK_TCK);
    const auto cpuPercent = 100.0 * (double) (after.cpuTicks - before.cpuTicks) / ticksPerSecond / elapsed;
    const auto wakeups = (double) (after.voluntarySwitches - before.voluntarySwitches) / elapsed;
    const auto preempted = (double) (after.involuntarySwitches - before.involuntarySwitches) / elapsed;
    std::printf ("idle editor: %.2f%% of a core, %.1f voluntary and %.1f involuntary context switches a second\n",
                 cpuPercent, wakeups, preempted);
    // The switches the editor asks for itself are its wakeups; preemption depends on what else the machine runs.
    EXPECT_LT (wakeups, 50.0);

    process.signal (SIGTERM);
    EXPECT_EQ (process.waitForExit(), 0);
}
} // namespace
} // namespace kestrovane::testing
