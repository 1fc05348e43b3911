#pragma once

#include "document/Document.h"

#include <gtest/gtest.h>

// Documents that the editor tests hand to the executable and read back from disk afterwards.
namespace kestrovane::testing
{
// One inflexion off to the side, so that the middle of the workspace is free for another.
inline juce::File writeDocument (const juce::File& file)
{
    Document d;
    d.addInflexion ({ -7.0, 0.0, 0.0 }, {}, 0.0);
    d.select ({});
    EXPECT_TRUE (d.save (file).wasOk());
    return file;
}

// How many inflexions the root holds in the file, -1 when it does not load.
inline int savedRootChildren (const juce::File& file)
{
    Document d;
    if (d.load (file).failed())
        return -1;
    return (int) d.findNode (d.state.rootId)->children.size();
}
} // namespace kestrovane::testing
