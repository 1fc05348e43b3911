#include "app/Application.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kestrovane
{
namespace
{
// The command line as JUCE hands it over: arguments joined by spaces, those with spaces in quotes.
TEST (CommandLine, FirstAbsoluteRegularDocument)
{
    const auto folder = juce::File::createTempFile ("cmdline");
    ASSERT_TRUE (folder.createDirectory());
    const auto make = [&] (const char* name) {
        const auto f = folder.getChildFile (name);
        EXPECT_TRUE (f.replaceWithText ("{}"));
        return f;
    };
    const auto a = make ("a.inflexion");
    const auto b = make ("b.inflexion");
    const auto upper = make ("Upper.INFLEXION");
    const auto old = make ("old.inflextion");
    const auto other = make ("c.json");
    const auto spaced = make ("with space.inflexion");
    const auto fifo = folder.getChildFile ("x.inflexion");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    folder.getChildFile ("dir.inflexion").createDirectory();
    const auto p = [] (const juce::File& f) { return f.getFullPathName(); };
    // Standing in the folder that holds them, relative paths name the documents and are still not taken.
    const auto launchedIn = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (folder.setAsCurrentWorkingDirectory());

    struct Case
    {
        juce::String commandLine;
        juce::File expected;
    };
    const Case cases[] = {
        { p (a) + " " + p (b), a },
        { p (spaced).quoted(), spaced },
        { p (spaced), {} }, // split at the space: neither half is a file
        { "a.inflexion", {} }, // relative
        { "./a.inflexion " + p (spaced).quoted(), spaced },
        { "\"with space.inflexion\" ../" + folder.getFileName() + "/b.inflexion", {} },
        { p (upper), upper },
        { p (old), old },
        { p (other) + " --open " + p (b), b },
        { p (folder.getChildFile ("dir.inflexion")), {} },
        { p (folder.getChildFile ("missing.inflexion")), {} },
        { p (fifo) + " " + p (a), a }, // the FIFO is passed over without being opened
        { "", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.commandLine);
        EXPECT_EQ (findCommandLineDocument (c.commandLine), c.expected);
    }
    launchedIn.setAsCurrentWorkingDirectory();
    folder.deleteRecursively();
}
} // namespace
} // namespace kestrovane
