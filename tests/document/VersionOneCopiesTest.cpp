#include "document/Document.h"
#include "document/DocumentFileAccess.h"
#include "tests/document/VersionOneFiles.h"

#include <gtest/gtest.h>

#include <cstdio>

// Version 1 files whose children touch or nearly touch, opened and saved over themselves as a user
// would: the copy reopens, within the reader's 1e-5 of every position and otherwise as held, and
// saves from there on to the same bytes; or the save says why it cannot and the file keeps its bytes.

namespace kestrovane
{
namespace
{
const juce::String cannotReopen =
    "Inflexions that touch in this older document would overlap when reopened; move them apart and save again.";

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

class VersionOneCopies : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("version-one");
        ASSERT_TRUE (folder.createDirectory());
        // The copies are judged by reading them back, not after a power cut: thousands of syncs would cost seconds.
        fileAccessSeam().sync = [] (int) { return 0; };
    }
    void TearDown() override
    {
        fileAccessSeam() = {};
        folder.deleteRecursively();
    }

    enum class Outcome
    {
        reopens,
        refused,
        broken,
    };

    // Opens `file`, gives the child its mirror as the user would, saves over the file and judges the result.
    Outcome saveOver (const juce::File& file, const juce::String& mirrored = {}, const juce::String& partner = {})
    {
        const auto original = bytesOf (file);
        Document document;
        if (const auto loaded = document.load (file); loaded.failed())
        {
            ADD_FAILURE() << "refused: " << loaded.getErrorMessage();
            return Outcome::broken;
        }
        if (mirrored.isNotEmpty())
        {
            if (partner.isNotEmpty())
                document.linkChiralMirror (mirrored, partner);
            else
                document.createChiralMirror (mirrored);
        }
        const auto held = document.state.nodes;
        const auto unsaved = document.hasUnsavedChanges();

        const auto saved = document.save (file);
        if (saved.failed())
        {
            EXPECT_EQ (saved.getErrorMessage(), cannotReopen);
            EXPECT_EQ (bytesOf (file), original) << "the file changed";
            EXPECT_EQ (document.hasUnsavedChanges(), unsaved);
            EXPECT_EQ (document.state.nodes, held);
            return saved.getErrorMessage() == cannotReopen && bytesOf (file) == original ? Outcome::refused
                                                                                         : Outcome::broken;
        }

        const auto failures = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        // The same document saves to the same bytes again.
        const auto again = folder.getChildFile ("again.inflexion");
        EXPECT_TRUE (document.save (again).wasOk());
        EXPECT_EQ (bytesOf (again), bytesOf (file));

        Document reopened;
        const auto read = reopened.load (file);
        EXPECT_EQ (read.getErrorMessage(), juce::String()) << "the copy does not reopen";
        if (read.failed())
            return Outcome::broken;
        EXPECT_EQ (reopened.state.rootId, document.state.rootId);
        EXPECT_EQ (reopened.state.nodes.size(), held.size());
        for (const auto& node : held)
        {
            const auto* copy = reopened.state.nodes.find (node.id);
            if (copy == nullptr)
            {
                ADD_FAILURE() << node.id << " is missing";
                continue;
            }
            EXPECT_LT (vectorLength (copy->position - node.position), 1e-5) << node.id;
            auto rest = *copy;
            rest.position = node.position;
            rest.axisPosition = node.axisPosition;
            EXPECT_EQ (rest, node) << node.id << " changed more than its place on its axis";
        }

        // From there on a copy comes back exactly and saves to the same bytes.
        const auto second = folder.getChildFile ("second.inflexion"), third = folder.getChildFile ("third.inflexion");
        EXPECT_TRUE (reopened.save (second).wasOk());
        Document fromSecond;
        EXPECT_TRUE (fromSecond.load (second).wasOk());
        EXPECT_EQ (fromSecond.state.nodes, reopened.state.nodes);
        EXPECT_TRUE (fromSecond.save (third).wasOk());
        EXPECT_EQ (bytesOf (third), bytesOf (second));
        return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() == failures
                   ? Outcome::reopens
                   : Outcome::broken;
    }

    juce::File folder;
};

// The three files found from outside: two have copies that reopen, one (a position off its axis line, towards a
// free sibling that it touches) has none.
TEST_F (VersionOneCopies, NamedFilesSaveToCopiesThatReopenOrSayWhy)
{
    struct Case
    {
        const char* name;
        bool reopens;
    };
    const Case cases[] = {
        { "touching-on-two-close-axes", true },
        { "chain-held-at-one-end", true },
        { "off-line-towards-a-free-sibling", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto source =
            juce::File (KESTROVANE_VERSION_ONE_FILES).getChildFile (juce::String (c.name) + ".inflexion");
        const auto file = folder.getChildFile (source.getFileName());
        ASSERT_TRUE (source.copyFileTo (file));
        EXPECT_EQ (saveOver (file), c.reopens ? Outcome::reopens : Outcome::refused);
    }
}

// Files of every kind, drawn from a fixed seed. Where a copy is known to exist, the save must find one.
TEST_F (VersionOneCopies, GeneratedFilesSaveToCopiesThatReopenOrSayWhy)
{
    constexpr int filesPerFamily = 150;
    std::mt19937_64 random (49);
    for (const auto family : testing::versionOneFamilies)
    {
        SCOPED_TRACE (testing::familyName (family));
        int reopened = 0, refused = 0, broken = 0;
        for (int i = 0; i < filesPerFamily && broken < 5; ++i)
        {
            const auto generated = testing::makeVersionOneFile (family, random);
            SCOPED_TRACE (generated.text);
            const auto file = folder.getChildFile ("generated.inflexion");
            ASSERT_TRUE (file.replaceWithData (generated.text.data(), generated.text.size()));
            switch (saveOver (file, generated.mirrored, generated.partner))
            {
                case Outcome::reopens:
                    ++reopened;
                    break;
                case Outcome::refused:
                    ++refused;
                    EXPECT_FALSE (generated.hasCopy) << "a copy that reopens exists";
                    break;
                case Outcome::broken:
                    ++broken;
                    break;
            }
        }
        std::printf ("%-52s %4d reopen, %4d refused, %d broken\n", testing::familyName (family), reopened, refused,
                     broken);
        EXPECT_EQ (broken, 0);
        EXPECT_GT (reopened, 0);
    }
}
} // namespace
} // namespace kestrovane
