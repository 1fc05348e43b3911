#pragma once

#include "document/Document.h"
#include "tests/app/EditorProcess.h"

namespace kestrovane::testing
{
// A document whose root holds a hundred small children in a grid, written to the file; no file when that failed.
inline juce::File writeHundredChildren (const juce::File& file)
{
    Document d;
    for (int i = 0; i < 100; ++i)
        if (d.addInflexion ({ -7.2 + 1.6 * (i % 10), -7.2 + 1.6 * (i / 10), 0.0 }, {}, 0.0).isEmpty())
            return {};
    d.select ({});
    return d.save (file).wasOk() ? file : juce::File();
}

// The pointer rests outside the window while start-up, the first frames and the first caret blinks settle.
inline void settleIdle()
{
    runCommand ({ "xdotool", "mousemove", "0", "0" });
    juce::Thread::sleep (4000);
}
} // namespace kestrovane::testing
