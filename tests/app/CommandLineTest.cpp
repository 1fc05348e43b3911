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
    folder.deleteRecursively();
}
// A shell passes paths relative to the folder it stands in: they are taken there, and only there.
TEST (CommandLine, RelativePathsAreTakenInTheWorkingFolder)
{
    const auto folder = juce::File::createTempFile ("cmdline-relative");
    ASSERT_TRUE (folder.getChildFile ("sub").createDirectory());
    const auto plain = folder.getChildFile ("plain.inflexion");
    const auto spaced = folder.getChildFile ("with space.inflexion");
    const auto nested = folder.getChildFile ("sub/nested.inflexion");
    for (const auto& f : { plain, spaced, nested })
        ASSERT_TRUE (f.replaceWithText ("{}"));
    const auto elsewhere = juce::File::createTempFile ("cmdline-elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());

    struct Case
    {
        juce::String commandLine;
        juce::File workingFolder;
        juce::File expected;
    };
    const Case cases[] = {
        { "plain.inflexion", folder, plain },
        { "./plain.inflexion", folder, plain },
        { "sub/nested.inflexion", folder, nested },
        { "../plain.inflexion", folder.getChildFile ("sub"), plain },
        { "\"with space.inflexion\"", folder, spaced },
        { "missing.inflexion plain.inflexion", folder, plain },
        { "--open sub/nested.inflexion", folder, nested },
        { "plain.inflexion", elsewhere, {} }, // not there
        { "sub", folder, {} }, // a folder
        { "~/plain.inflexion", folder, {} }, // a "~" the shell left alone names a file called so
        { "plain.inflexion", {}, {} }, // no working folder: nothing to take it in
        { nested.getFullPathName() + " plain.inflexion", folder, nested }, // still the first that names a document
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.commandLine + " in " + c.workingFolder.getFullPathName());
        const auto resolved = resolveCommandLine (c.commandLine, c.workingFolder);
        EXPECT_EQ (findCommandLineDocument (resolved), c.expected) << resolved;
        // Resolved once, the line means the same in any folder: a running editor takes it as it is.
        if (c.workingFolder != juce::File())
        {
            EXPECT_EQ (resolveCommandLine (resolved, elsewhere), resolved);
        }
    }
    folder.deleteRecursively();
    elsewhere.deleteRecursively();
}
} // namespace
} // namespace kestrovane
