/*
 * Starts the probe program as a child process, by its own path and through symbolic links, and
 * compares all it prints with the expected path or the refusal. The fixture gives each test a
 * fresh temporary folder for its links and deletes it afterwards.
 */
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
const juce::File probe (KESTROVANE_RUNNING_PROBE);
const char* const linkRefusal = "failure: Self-update will not replace a symbolic link.";

juce::String run (const juce::String& command)
{
    juce::ChildProcess process;
    // JUCE splits the command at spaces, so an unquoted path must not contain any. The text
    // returned on failure equals neither a path nor the refusal, so the comparison fails.
    if (!process.start (command, juce::ChildProcess::wantStdOut))
        return "(not started)";
    return process.readAllProcessOutput();
}

class LinkFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("running-executable");
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder;
};
} // namespace

TEST_F (LinkFolder, TheProgramFileItselfIsFound)
{
    EXPECT_EQ (run (probe.getFullPathName()), probe.getFullPathName());

    // Only the file itself counts: a linked folder on the way is resolved like any path.
    const auto linkedFolder = folder.getChildFile ("linked-folder");
    // Called on the file linked to, with the link to create as argument.
    ASSERT_TRUE (probe.getParentDirectory().createSymbolicLink (linkedFolder, false));
    EXPECT_EQ (run (linkedFolder.getChildFile (probe.getFileName()).getFullPathName()), probe.getFullPathName());
}

TEST_F (LinkFolder, StartedThroughALinkIsRefused)
{
    const auto link = folder.getChildFile ("Kestrovane");
    ASSERT_TRUE (probe.createSymbolicLink (link, false));
    EXPECT_EQ (run (link.getFullPathName()), linkRefusal);

    const auto linkToLink = folder.getChildFile ("Kestrovane-again");
    ASSERT_TRUE (link.createSymbolicLink (linkToLink, false));
    EXPECT_EQ (run (linkToLink.getFullPathName()), linkRefusal);
}

TEST_F (LinkFolder, StartedThroughALinkFoundOnThePathIsRefused)
{
    ASSERT_TRUE (probe.createSymbolicLink (folder.getChildFile ("kestrovane-probe-link"), false));
    // Copied into a string first, because setenv may invalidate what getenv returned.
    const juce::String path (std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "");
    ::setenv ("PATH", (folder.getFullPathName() + ":" + path).toRawUTF8(), 1);
    // The name has no slash, so it is looked up in PATH, where the link's folder now comes first.
    const auto output = run ("kestrovane-probe-link");
    ::setenv ("PATH", path.toRawUTF8(), 1);
    EXPECT_EQ (output, linkRefusal);
}
