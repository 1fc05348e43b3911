/*
 * Drives Document's save, load and importSubtree on real files in a temporary folder, then looks
 * at the result as raw JSON or through another Document. A sample tree with known ids serves the
 * checks of exact values, and seeded random trees serve the round trips. Failing writes are
 * brought about through state of the whole process, a file size limit or a replaced write call,
 * which guard objects put back at the end of their scope. The last tests compare the writer's text
 * forms with each other.
 */
#include "document/DocumentFileAccess.h"
#include "document/DocumentKeys.h"
#include "document/DocumentReader.h"
#include "document/DocumentWriter.h"
#include "document/Json.h"
#include "tests/document/DocumentSamples.h"
#include "tests/support/DocumentInvariants.h"
#include "tests/support/TreeBuilder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrovane
{
namespace
{
using testing::sampleDocumentVar;
using testing::setField;
using testing::textOf;

const DocumentKeys& k = documentKeys();

// Each test has a folder of its own, so a count of the folder's children also shows whether a save
// left a temporary file behind.
class DocumentFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile only picks a name that is not in use; the folder itself has to be made
        // here.
        folder = juce::File::createTempFile ("document-file");
        ASSERT_TRUE (folder.createDirectory());
    }
    void TearDown() override { folder.deleteRecursively(); }

    // Writes the bytes as they are, without any check by the document code, so a test can also put
    // down a file that the reader must refuse.
    juce::File write (const char* name, const std::string& text) const
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithData (text.data(), text.size());
        return file;
    }

    // The change is made to the document object before it becomes text, so the file is well-formed
    // JSON even when its content is invalid. The name is fixed: a second call in one test
    // overwrites the first file.
    juce::File sampleFile (const std::function<void (juce::var&)>& mutate = {}) const
    {
        auto document = sampleDocumentVar();
        if (mutate)
            mutate (document);
        return write ("sample.inflexion", textOf (document));
    }

    // The document object of a file, read with every name kept.
    static juce::var parsed (const juce::File& file)
    {
        // Goes around Document, so that a test sees what was written and not what the reader makes
        // of it.
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        juce::var document;
        parseJson (static_cast<const char*> (data.getData()), data.getSize(), k.all, document);
        return document;
    }

    // Gives the ids in the order of the file's nodes array, so one comparison checks the order of
    // writing and that no other node was written.
    static std::vector<juce::String> savedIds (const juce::var& document)
    {
        std::vector<juce::String> ids;
        for (const auto& node : *document[k.nodes].getArray())
            ids.push_back (node[k.id].toString());
        return ids;
    }

    // A document holding the sample tree, clean, entered at its root.
    static void holdSample (Document& document)
    {
        // The fields are set directly and not by load, so document.file stays empty and the
        // revision stays as it was. Tests that expect juce::File() after a refused save or an
        // export rely on this. The workspace has to move along with the nodes, since the id of the
        // new document's own root is not in the sample tree.
        document.state.rootId = "a-root";
        document.state.nodes = testing::sampleState().nodes;
        document.workspaceId = "a-root";
        document.selection = {};
    }

    juce::File folder;
};

// Writes beyond `bytes` fail (EFBIG) while this lives, as on a full disk.
struct FileSizeLimit
{
    // The limit holds for the whole process, so keep the guard's scope down to the save under
    // test.
    explicit FileSizeLimit (rlim_t bytes)
    {
        // By default this signal ends the process at the first write beyond the limit. Once it is
        // ignored, write() returns an error instead. It stays ignored after the guard is gone.
        std::signal (SIGXFSZ, SIG_IGN);
        ::getrlimit (RLIMIT_FSIZE, &previous);
        // Only the soft limit is lowered. The hard limit keeps its value, so the destructor may
        // raise the soft one again without privileges.
        auto limit = previous;
        limit.rlim_cur = bytes;
        ::setrlimit (RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { ::setrlimit (RLIMIT_FSIZE, &previous); }
    rlimit previous {};
};

// Stand-ins for the file layer's system calls while this lives.
struct Seam
{
    // There is one seam for the process, and the destructor empties it instead of restoring an
    // earlier one, so two of these must not be nested.
    explicit Seam (FileAccessSeam seam) { fileAccessSeam() = std::move (seam); }
    ~Seam() { fileAccessSeam() = {}; }
};

// Writes up to half of what it is given, then fails as a full disk does.
FileAccessSeam failingHalfWay (size_t total)
{
    // Counts the bytes over all calls. It is shared because the lambda is stored in a function
    // object that may be copied, and the copies have to go on from the same count after this
    // function has returned.
    auto written = std::make_shared<size_t> (0);
    return { {}, [=] (int fd, const char* bytes, size_t size) -> long {
                // With a total of 1000, a first call with 600 bytes writes 500 and returns 500, a
                // short write; the next call finds the count at 500 and fails. The saving code
                // therefore meets both a partial write and an error.
                if (*written >= total / 2)
                {
                    errno = ENOSPC;
                    return -1;
                }
                // The real write may itself fail with -1. That counts as zero bytes, so the total
                // never goes backwards, and the -1 is passed on with its errno.
                const auto result = ::write (fd, bytes, std::min (size, total / 2 - *written));
                *written += (size_t) std::max<ssize_t> (result, 0);
                return (long) result;
            } };
}
} // namespace

// Pins the JSON type of each field as well as its value, since other readers may tell an integer
// from a double and an empty string from a missing name.
TEST_F (DocumentFile, NewDocumentSavesOneRootNode)
{
    Document document;
    const auto target = folder.getChildFile ("new.inflexion");
    const auto r = document.save (target);
    ASSERT_TRUE (r.wasOk()) << r.getErrorMessage() << " " << document.state.nodes.size() << " "
                            << document.state.rootId;

    const auto saved = parsed (target);
    EXPECT_EQ (saved[k.format].toString(), "Kestrovane.Inflexion");
    // The version has to be written as 3 and not as 3.0, which would be read back as a double.
    EXPECT_TRUE (saved[k.version].isInt() && (int) saved[k.version] == 3);
    // This document has neither a stored view nor a provider, so the name is left out altogether.
    EXPECT_FALSE (saved.getDynamicObject()->hasProperty (k.view));
    ASSERT_EQ (saved[k.nodes].size(), 1);
    const auto& root = saved[k.nodes][0];
    EXPECT_EQ (root[k.id].toString(), document.state.rootId);
    for (const auto* key : { "parent", "axisId", "chiralMirrorId" })
        EXPECT_TRUE (root[key].isString() && root[key].toString().isEmpty()) << key;
    // Zero keeps its fraction in the text; written as a bare 0 it would come back as an integer
    // and isDouble() would fail.
    EXPECT_TRUE (root[k.axisPosition].isDouble() && (double) root[k.axisPosition] == 0.0);
    EXPECT_EQ (root[k.position], juce::var (juce::Array<juce::var> { 0.0, 0.0, 0.0 }));
    for (const auto* key : { "axes", "edges", "children" })
        EXPECT_TRUE (root[key].isArray() && root[key].size() == 0) << key;
    EXPECT_EQ (root[k.properties][k.name].toString(), "Workspace");
    EXPECT_EQ (root[k.properties][k.colour].toString(), "ff75c8dd");
}

TEST_F (DocumentFile, NodesAreWrittenDepthFirstInChildOrder)
{
    Document document;
    testing::TreeBuilder tree { document };
    const auto a = tree.addChild (tree.root(), { -5.0, 0.0, 0.0 });
    const auto b = tree.addChild (tree.root(), { 5.0, 0.0, 0.0 });
    const auto c = tree.addChild (a, { 0.0, 0.0, 0.0 });
    const auto target = folder.getChildFile ("order.inflexion");
    ASSERT_TRUE (document.save (target).wasOk());
    // b was created before c, yet c comes first: a's whole subtree is written before a's next
    // sibling.
    EXPECT_EQ (savedIds (parsed (target)), (std::vector<juce::String> { tree.root(), a, c, b }));
}

TEST_F (DocumentFile, ColoursAreEightLowerCaseDigits)
{
    Document document;
    // An alpha of 0a shows that the leading zero is kept, and the letters of beef show the case.
    document.state.nodes.edit (document.state.rootId)->properties.colour = juce::Colour (0x0A00BEEFu);
    const auto target = folder.getChildFile ("colour.inflexion");
    ASSERT_TRUE (document.save (target).wasOk());
    EXPECT_EQ (parsed (target)[k.nodes][0][k.properties][k.colour].toString(), "0a00beef");
}

TEST_F (DocumentFile, ExportWritesTheSubtreeWithItsNodeAsRoot)
{
    Document document;
    holdSample (document);
    const auto target = folder.getChildFile ("export.inflexion");

    // In the sample this node has a parent and hangs on an axis. As the root of its own file it
    // loses the parent, the axis, the mirror partner and its place, while its radius of 0.5 stays.
    ASSERT_TRUE (document.save (target, "b-attached").wasOk());
    auto saved = parsed (target);
    EXPECT_EQ (saved[k.root].toString(), "b-attached");
    const auto& root = saved[k.nodes][0];
    for (const auto* key : { "parent", "axisId", "chiralMirrorId" })
        EXPECT_TRUE (root[key].toString().isEmpty()) << key;
    EXPECT_EQ ((double) root[k.axisPosition], 0.0);
    EXPECT_EQ (root[k.position], juce::var (juce::Array<juce::var> { 0.0, 0.0, 0.0 }));
    EXPECT_EQ ((double) root[k.radius], 0.5);

    // Only the exported node is reset. Its child e-inner keeps its position of (0, 0, 3), and the
    // axis of d-free goes along with it.
    ASSERT_TRUE (document.save (target, "d-free").wasOk());
    saved = parsed (target);
    EXPECT_EQ (savedIds (saved), (std::vector<juce::String> { "d-free", "e-inner" }));
    EXPECT_EQ (saved[k.nodes][1][k.position], juce::var (juce::Array<juce::var> { 0.0, 0.0, 3.0 }));
    EXPECT_EQ (saved[k.nodes][0][k.axes].size(), 1);
}

TEST_F (DocumentFile, AViewIsWrittenOnlyWhereItLies)
{
    Document document;
    holdSample (document);
    document.storedView = testing::sampleView(); // inside d-free
    const auto target = folder.getChildFile ("view.inflexion");
    // Reads the file anew at each call, so it speaks of the latest save.
    const auto hasView = [&] { return parsed (target).getDynamicObject()->hasProperty (k.view); };

    // The stored view lies in d-free, so the export of d-free carries it, while the export of its
    // sibling b-attached leaves it out and still succeeds.
    ASSERT_TRUE (document.save (target, "d-free").wasOk());
    EXPECT_TRUE (hasView());
    ASSERT_TRUE (document.save (target, "b-attached").wasOk());
    EXPECT_FALSE (hasView());

    // Once a provider is set, a whole save asks it for the view, writes that view and keeps it as
    // the stored one. A yaw of -1 tells it from the sample's view set above.
    auto provided = testing::sampleView();
    provided.yaw = -1.0;
    document.viewProvider = [&] { return provided; };
    ASSERT_TRUE (document.save (target).wasOk());
    EXPECT_EQ ((double) parsed (target)[k.view][k.yaw], -1.0);
    EXPECT_EQ (document.storedView, provided);

    // The provider returns this variable by reference capture, so the next save is given a zoom of
    // 0. An invalid view does not stop the save: the document is written without one, and the
    // stored view is cleared.
    provided.zoom = 0.0;
    ASSERT_TRUE (document.save (target).wasOk());
    EXPECT_FALSE (hasView());
    EXPECT_FALSE (document.storedView.has_value());
}

TEST_F (DocumentFile, ExportChangesNothingAndAWholeSaveMakesTheDocumentClean)
{
    Document document;
    holdSample (document);
    // A fresh revision number makes the state differ from the one last saved, so the document
    // counts as changed.
    document.state.revision = document.nextRevision++;
    int changes = 0;
    document.onChange = [&] { ++changes; };
    const auto target = folder.getChildFile ("clean.inflexion");

    // Naming a node makes this an export: the document stays unsaved, takes no file and reports no
    // change, although a file was written.
    ASSERT_TRUE (document.save (target, "d-free").wasOk());
    EXPECT_TRUE (document.hasUnsavedChanges());
    EXPECT_EQ (document.file, juce::File());
    EXPECT_EQ (changes, 0);

    // Without a node the whole document is saved. It takes the target as its file, becomes clean
    // and reports this in a single change call.
    ASSERT_TRUE (document.save (target).wasOk());
    EXPECT_FALSE (document.hasUnsavedChanges());
    EXPECT_EQ (document.file, target);
    EXPECT_EQ (changes, 1);
}

// Each refused step gives its own sentence alone: no reason of the system's follows it.
TEST_F (DocumentFile, RefusedSavesSayWhy)
{
    Document document;
    holdSample (document);
    EXPECT_EQ (document.save (folder.getChildFile ("x.inflexion"), "nobody").getErrorMessage(),
               "The subtree does not exist.");
    EXPECT_EQ (document.save (folder.getChildFile ("missing/x.inflexion")).getErrorMessage(),
               "Could not open a temporary file for saving.");
    // A folder stands where the file should go. The temporary file can be written here, unlike in
    // the missing folder above, and the save fails at the last step, the replacement.
    ASSERT_TRUE (folder.getChildFile ("folder.inflexion").createDirectory());
    EXPECT_EQ (document.save (folder.getChildFile ("folder.inflexion")).getErrorMessage(),
               "Could not replace the destination file.");
    // Counts the one folder made above; a temporary file left by any of the refused saves would
    // raise the number.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // The description alone is 64 * 1024 * 1024 characters long, so with the rest of the document
    // around it no layout can fit within the limit.
    document.state.nodes.edit ("e-inner")->properties.description = juce::String::repeatedString ("x", 67108864);
    EXPECT_EQ (document.save (folder.getChildFile ("x.inflexion")).getErrorMessage(),
               "The document exceeds the 64 MiB file limit.");
    // The limit is held against the text to be written, not the whole document: the long
    // description is in e-inner, outside this subtree.
    EXPECT_TRUE (document.save (folder.getChildFile ("x.inflexion"), "b-attached").wasOk());
    EXPECT_EQ (document.file, juce::File());
}

TEST_F (DocumentFile, AFailedWriteLeavesTheOldFile)
{
    const auto target = sampleFile();
    const auto old = target.loadFileAsString();
    // Within one write and beyond it; stopped by the file size limit, or half-way by a full disk.
    for (const auto nodes : { 0, 400 })
        for (const auto fullDisk : { false, true })
        {
            SCOPED_TRACE (nodes);
            SCOPED_TRACE (fullDisk);
            Document document;
            testing::TreeBuilder tree { document };
            // The centres run along z from -11 to 8.95 in steps of 0.05. With a radius of 0.01 a
            // sphere is 0.02 wide, so neighbours stay clear of each other and the tree is valid.
            for (int i = 0; i < nodes; ++i)
                tree.addChild (tree.root(), { 0.0, 0.0, -11.0 + 0.05 * i }, 0.01);
            juce::Result result = juce::Result::ok();
            if (fullDisk)
            {
                // The text is measured before the seam is put in place. The writes then pass until
                // half of that size is reached, so the failure comes after some bytes are already
                // in the temporary file.
                const Seam seam (failingHalfWay (textOf (writeDocumentJson (document.state, tree.root(), {})).size()));
                result = document.save (target);
            }
            else
            {
                // Even the document with a single node is longer than 200 bytes, so the limit is
                // met in the small case too.
                const FileSizeLimit limit (200);
                result = document.save (target);
            }
            EXPECT_EQ (result.getErrorMessage(), "Could not write the document.");
            EXPECT_EQ (target.loadFileAsString(), old);
            // The one file left is the old document: the half-written temporary file has been
            // removed.
            EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);
            EXPECT_EQ (document.file, juce::File());
        }
}

TEST_F (DocumentFile, SavingKeepsPermissionBitsAndSymbolicLinks)
{
    Document document;
    holdSample (document);
    const auto real = sampleFile();
    // Bits that a file would not get by default under a usual umask, so that finding them later
    // shows they were taken over from the old file.
    ASSERT_EQ (::chmod (real.getFullPathName().toRawUTF8(), 0640), 0);
    const auto link = folder.getChildFile ("link.inflexion");
    ASSERT_EQ (::symlink ("sample.inflexion", link.getFullPathName().toRawUTF8()), 0);
    document.state.nodes.edit ("e-inner")->properties.name = "Renamed";

    // Saving through the link changes the file behind it, and the link remains a link. The
    // document remembers the path it was given, not the one the link leads to.
    ASSERT_TRUE (document.save (link).wasOk());
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (document.file, link);
    struct stat info;
    ASSERT_EQ (::stat (real.getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type from st_mode and keeps the permission bits, including
    // set-user-id, set-group-id and sticky.
    EXPECT_EQ (info.st_mode & 07777, 0640u);
    EXPECT_EQ (testing::nodeWithId (parsed (real), "e-inner")[k.properties][k.name].toString(), "Renamed");

    // The link points to a file that does not exist yet. The save creates that file under the
    // link's target name instead of putting a regular file in the link's place.
    const auto dangling = folder.getChildFile ("dangling.inflexion");
    ASSERT_EQ (::symlink ("created.inflexion", dangling.getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (document.save (dangling).wasOk());
    EXPECT_TRUE (dangling.isSymbolicLink());
    EXPECT_TRUE (folder.getChildFile ("created.inflexion").existsAsFile());
}

TEST_F (DocumentFile, LoadReplacesTheDocument)
{
    Document document;
    testing::TreeBuilder { document }.addChild (document.state.rootId, { 1.0, 0.0, 0.0 });
    // A step pushed and undone before the load, so that the check for empty stacks below is made
    // on a document with a history.
    document.pushUndo();
    document.undo();
    int changes = 0;
    document.onChange = [&] { ++changes; };

    const auto file = sampleFile();
    ASSERT_TRUE (document.load (file).wasOk());
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (document.state.nodes, testing::sampleState().nodes);
    EXPECT_EQ (document.storedView, testing::sampleView());
    // The workspace and the selection come from the view in the file, which was inside d-free with
    // e-inner selected.
    EXPECT_EQ (document.workspaceId, "d-free");
    EXPECT_EQ (document.selection, (Selection { Selection::Kind::inflexion, "e-inner" }));
    EXPECT_EQ (document.file, file);
    EXPECT_FALSE (document.hasUnsavedChanges());
    EXPECT_TRUE (document.undoStack.empty() && document.redoStack.empty());
    EXPECT_TRUE (testing::satisfiesInvariants (document));

    // The same document loads a file without a view: it is entered at its root with nothing
    // selected, and the view of the earlier load must not linger.
    ASSERT_TRUE (
        document.load (sampleFile ([] (juce::var& d) { d.getDynamicObject()->removeProperty (k.view); })).wasOk());
    EXPECT_EQ (document.workspaceId, "a-root");
    EXPECT_EQ (document.selection, Selection {});
    EXPECT_FALSE (document.storedView.has_value());
}

TEST_F (DocumentFile, AFailedLoadChangesNothing)
{
    Document document;
    holdSample (document);
    document.storedView = testing::sampleView();
    const auto before = document.state;
    int changes = 0;
    document.onChange = [&] { ++changes; };

    // A zoom of 0 makes the whole load fail, whereas a save that is given such a view merely
    // leaves it out.
    const auto file = sampleFile ([] (juce::var& d) { setField (d[k.view], k.zoom, 0.0); });
    EXPECT_EQ (document.load (file).getErrorMessage(), "Invalid workspace view, camera or local references.");
    EXPECT_EQ (document.state, before);
    EXPECT_EQ (document.file, juce::File());
    EXPECT_EQ (changes, 0);
}

TEST_F (DocumentFile, ImportInsertsAFreshCopyAsOneUndoStep)
{
    Document document;
    int changes = 0;
    document.onChange = [&] { ++changes; };
    const auto file = sampleFile();

    ASSERT_TRUE (document.importSubtree (file, { -4.0, 0.0, 0.0 }, {}, 0.0).wasOk());
    // An import selects the root of the new copy, which is how the test learns its fresh id.
    const auto first = document.selection.id;
    ASSERT_TRUE (document.importSubtree (file, { 4.0, 0.0, 0.0 }, {}, 0.0).wasOk());
    const auto second = document.selection.id;
    EXPECT_EQ (changes, 2);
    // The document's own root and two copies of the sample's five nodes: 1 + 2 * 5.
    EXPECT_EQ (document.state.nodes.size(), 11u);
    EXPECT_TRUE (testing::satisfiesInvariants (document));
    EXPECT_EQ (document.selection.kind, Selection::Kind::inflexion);
    EXPECT_EQ (document.getWorkspaceNode().children, (std::vector<juce::String> { first, second }));

    // Every id is new; the copy keeps the sample's shape and values.
    std::set<juce::String> ids;
    // Nodes, axes and edges go into one set, so an id used twice, even between different kinds,
    // makes the set smaller than expected.
    for (const auto& node : document.state.nodes)
    {
        ids.insert (node.id);
        for (const auto& axis : node.axes)
            ids.insert (axis.id);
        for (const auto& edge : node.edges)
            ids.insert (edge.id);
    }
    // A copy has eight ids: five nodes and three axes and edges together. With two copies and the
    // document's root that makes 17.
    EXPECT_EQ (ids.size(), 1u + 2 * 8);
    for (const auto* sampleId : { "a-root", "b-attached", "x-axis", "z-edge" })
        EXPECT_EQ (ids.count (sampleId), 0u);
    const auto& copy = document.state.nodes.at (second);
    EXPECT_EQ (copy.parent, document.state.rootId);
    EXPECT_EQ (copy.position, (Vec3 { 4.0, 0.0, 0.0 }));
    EXPECT_EQ (copy.children.size(), 3u);
    // References inside the copy have to follow the new ids: the child hangs on the copied axis,
    // the mirror partners name each other, and the edge joins two children of the copy.
    const auto& mirrored = document.state.nodes.at (copy.children[0]);
    EXPECT_EQ (mirrored.axisId, copy.axes[0].id);
    EXPECT_EQ (document.state.nodes.at (mirrored.chiralMirrorId).chiralMirrorId, mirrored.id);
    EXPECT_EQ (copy.edges[0].from, copy.children[0]);
    EXPECT_EQ (copy.edges[0].to, copy.children[2]);

    // One undo takes away the whole second copy, from 11 nodes to 6, and leaves the first in
    // place.
    document.undo();
    EXPECT_EQ (document.state.nodes.size(), 6u);
    EXPECT_EQ (document.getWorkspaceNode().children, (std::vector<juce::String> { first }));
}

TEST_F (DocumentFile, ImportTakesItsPlaceOnAnAxis)
{
    Document document;
    testing::TreeBuilder tree { document };
    const auto axisId = tree.addAxis (tree.root(), { 0.0, 1.0, 0.0 });
    // Half of the axis length of 11.55 is 5.775. The given position is off by 0.000001, which is
    // accepted, and the node is then put on the exact axis point, as the comparison with pointAt
    // shows.
    ASSERT_TRUE (document.importSubtree (sampleFile(), { 0.0, 5.775001, 0.0 }, axisId, 0.5).wasOk());
    const auto& imported = document.state.nodes.at (document.selection.id);
    EXPECT_EQ (imported.axisId, axisId);
    EXPECT_EQ (imported.axisPosition, 0.5);
    EXPECT_EQ (imported.position, document.getWorkspaceNode().findAxis (axisId)->pointAt (0.5));
    EXPECT_TRUE (testing::satisfiesInvariants (document));
}

TEST_F (DocumentFile, ImportGoesIntoTheEnteredInflexion)
{
    Document document;
    holdSample (document);
    // An import goes into the node that is entered, so the new node's parent is d-free and the
    // root still has its three children.
    ASSERT_TRUE (document.setWorkspace ("d-free"));
    const auto axisId = document.getWorkspaceNode().axes[0].id;
    // Here the axis runs along z, and -0.5 * 11.55 gives -5.775. The position and the axis
    // position have to agree, or the import is refused.
    ASSERT_TRUE (document.importSubtree (sampleFile(), { 0.0, 0.0, -5.775 }, axisId, -0.5).wasOk());

    const auto& imported = document.state.nodes.at (document.selection.id);
    EXPECT_EQ (imported.parent, "d-free");
    EXPECT_EQ (imported.axisId, axisId);
    EXPECT_EQ (imported.position, document.getWorkspaceNode().axes[0].pointAt (-0.5));
    EXPECT_EQ (document.getWorkspaceNode().children.back(), imported.id);
    EXPECT_EQ (document.state.nodes.at ("a-root").children.size(), 3u);
    EXPECT_EQ (document.workspaceId, "d-free");
    EXPECT_TRUE (testing::satisfiesInvariants (document));
    document.undo();
    EXPECT_EQ (document.state.nodes, testing::sampleState().nodes);
}

TEST_F (DocumentFile, ImportRefusesAPlaceTooSmallForTheImportedRoot)
{
    Document document;
    testing::TreeBuilder { document }.addChild (document.state.rootId, { 2.2, 0.0, 0.0 });
    const auto before = document.state;
    // The radius comes from the file: at the origin, a root of radius 2 leaves 0.2 for the sphere
    // whose centre is 2.2 away.
    const auto file = sampleFile ([] (juce::var& d) { setField (testing::nodeWithId (d, "a-root"), k.radius, 2.0); });

    // A sphere of radius 0.45 would fit in the same place, so the refusal below is due to the size
    // of the imported root and not to the position itself.
    EXPECT_TRUE (document.canPlaceInflexion ({}, {}, 0.0, 0.45));
    EXPECT_EQ (document.importSubtree (file, {}, {}, 0.0).getErrorMessage(),
               "The import position is invalid, out of bounds, occupied or inconsistent with its axis attachment.");
    EXPECT_EQ (document.state, before);
    // A refused import must not leave a step behind that would undo nothing.
    EXPECT_TRUE (document.undoStack.empty());
}

TEST_F (DocumentFile, ImportIgnoresTheFilesView)
{
    Document document;
    // The view names a workspace that is no node of the file. An import has no use for the view,
    // so this does not stop it, while the file's format is still checked, as the next import
    // shows.
    const auto file = sampleFile ([] (juce::var& d) { setField (d[k.view], k.workspace, "nobody"); });
    EXPECT_TRUE (document.importSubtree (file, {}, {}, 0.0).wasOk());
    EXPECT_EQ (document.importSubtree (write ("bad.inflexion", "{}"), { 5.0, 0.0, 0.0 }, {}, 0.0).getErrorMessage(),
               "Unsupported Inflexion format or version.");
}

TEST_F (DocumentFile, RandomDocumentsComeBackExactly)
{
    // A fixed seed repeats the same sequence in each run. The generator is carried from round to
    // round, so a failing round cannot be reached without running the ones before it.
    std::mt19937_64 random (11);
    const auto first = folder.getChildFile ("first.inflexion"), second = folder.getChildFile ("second.inflexion");
    for (int round = 0; round < 300; ++round)
    {
        SCOPED_TRACE (round);
        const auto generated = testing::makeRandomDocument (random, 40);
        ASSERT_TRUE (testing::satisfiesInvariants (generated.state));

        // The generated parts are set directly, so the save is the first document code to handle
        // them, and the comparison after the load covers writing and reading together.
        Document saved;
        saved.state.rootId = generated.state.rootId;
        saved.state.nodes = generated.state.nodes;
        saved.workspaceId = generated.state.rootId;
        saved.storedView = generated.view;
        ASSERT_TRUE (saved.save (first).wasOk());

        Document loaded;
        const auto result = loaded.load (first);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_EQ (loaded.state.rootId, generated.state.rootId);
        EXPECT_EQ (loaded.state.nodes, generated.state.nodes);
        EXPECT_EQ (loaded.storedView, generated.view);

        // Equal text means equal bits: the shortest form of a double names it alone.
        ASSERT_TRUE (loaded.save (second).wasOk());
        ASSERT_EQ (second.loadFileAsString(), first.loadFileAsString());
    }
}
} // namespace kestrovane

namespace kestrovane
{
// A version 1 file stores an axis step and a position as written, and its overlaps are judged on
// those positions, which may lie up to 1e-5 from the axis points; a current file's children are put
// on their axis points, and judged there. Here the positions are what an editor of version 1 wrote:
// the step along an axis through x, where the point of step 7 lies a unit in the last place beyond
// 7, plus an offset. A file that loads is saved to one that reopens, within 1e-5 of where it stood,
// and whose copies come back exactly, except where no axis position can have both: a chain of touching
// spheres held at both ends by free ones, around a position that is no axis point; a position off
// its axis line, towards a sibling, by more than the room between them. Those are not saved: the
// save says why and writes nothing.
TEST_F (DocumentFile, VersionOneFilesThatLoadSaveToFilesThatReopen)
{
    // Far outside the axis, which reaches from -11.55 to 11.55, so no real step can be mistaken
    // for it.
    constexpr double free = -100.0; // a step that stands for a free sibling
    struct Sibling
    {
        // For an attached sibling the step is its distance along x and the offset is added to it;
        // for a free one the offset is the whole position.
        double step;
        Vec3 offset;
        double radius;
    };
    struct Case
    {
        // The two messages are what load and save are expected to return, where an empty one means
        // success. A row whose load fails goes no further.
        const char* what;
        const char* loaded;
        const char* saved;
        bool ownAxisPositions; // the copy keeps them, standing clear of each other on their points
        std::vector<Sibling> siblings;
    };
    const Vec3 on;
    const char* const overlap = "Child spheres overlap.";
    const char* const cannotReopen = "Inflexions that touch in this older document would overlap when reopened; "
                                     "move them apart and save again.";
    // clang-format off
    const Case cases[] = {
        { "apart, 7 off its point",                    "",      "",      true,  { { 5, on, 1.0 }, { 7, on, 1.0 } } },
        { "touching at 7 and 9",                       "",      "",      false, { { 7, on, 1.0 }, { 9, on, 1.0 } } },
        { "a chain touching at 5, 7 and 9",            "",      "",      false, { { 5, on, 1.0 }, { 7, on, 1.0 },
                                                                                  { 9, on, 1.0 } } },
        { "1.000008 apart, 1 apart on their points",   "",      "",      false, { { 3, { -4e-6, 0, 0 }, 0.5 },
                                                                                  { 4, { 4e-6, 0, 0 }, 0.500004 } } },
        { "0.999992 apart, 1 apart on their points",   overlap, "",      false, { { 3, { 4e-6, 0, 0 }, 0.5 },
                                                                                  { 4, { -4e-6, 0, 0 }, 0.5 } } },
        { "a chain held by free spheres at both ends", "",      cannotReopen, false, { { free, { 5, 0, 0 }, 1.0 },
                                                                                  { 7, on, 1.0 },
                                                                                  { free, { 9, 0, 0 }, 1.0 } } },
        { "off its axis line towards a free sibling",  "",      cannotReopen, false, { { 3, { 0, 9e-6, 0 }, 0.5 },
                                                                                  { free, { 3, 9e-6 - 1.000001, 0 },
                                                                                    0.5 } } },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Document written;
        testing::TreeBuilder tree { written };
        const auto axis = tree.addAxis (tree.root());
        for (const auto& sibling : c.siblings)
        {
            const auto attached = sibling.step != free;
            // The child is added as a free one and attached by hand afterwards, so its position
            // stays exactly as given and is not moved to the axis point.
            const auto child = tree.addChild (
                tree.root(), Vec3 { attached ? sibling.step : 0.0, 0, 0 } + sibling.offset, sibling.radius);
            if (attached)
            {
                auto* node = written.state.nodes.edit (child);
                node->axisId = axis;
                // Turns a step into the fraction of the half length that the current format uses:
                // step 7 gives 7 / 11.55, about 0.606.
                node->axisPosition = sibling.step / axisHalfLength;
            }
        }
        // The object is built by the writer and then turned into version 1, without going through
        // save, which may refuse such positions or move them.
        const auto file = write ("legacy.inflexion",
                                 textOf (testing::inVersion (writeDocumentJson (written.state, tree.root(), {}), 1)));

        Document loaded;
        const auto result = loaded.load (file);
        // Judged on the written positions: centres at 3.000004 and 3.999996 are 0.999992 apart,
        // less than the radii's sum of 1, so that row is refused although its axis points would be
        // 1 apart.
        EXPECT_EQ (result.getErrorMessage(), juce::String (c.loaded));
        if (result.failed())
            continue;
        // Positions as written, axis positions from the steps.
        for (const auto& node : written.state.nodes)
        {
            EXPECT_EQ (loaded.state.nodes.at (node.id).position, node.position);
            EXPECT_EQ (loaded.state.nodes.at (node.id).axisPosition, node.axisPosition);
        }

        const auto saved = folder.getChildFile ("saved.inflexion");
        // The name is shared by all rows. A file left by an earlier row would make the check that
        // a refused save writes nothing fail.
        saved.deleteFile();
        const auto save = loaded.save (saved);
        // In the last row the spheres are 1.000001 apart as written. Put on its axis line, the
        // attached one comes 0.000009 closer, to 0.999992, which is less than the radii's sum of
        // 1. In the chain row, the middle sphere touches a fixed one on either side and has no
        // room to move at all.
        EXPECT_EQ (save.getErrorMessage(), juce::String (c.saved));
        if (save.failed())
        {
            EXPECT_FALSE (saved.exists());
            continue;
        }
        Document reopened;
        const auto copy = reopened.load (saved);
        ASSERT_EQ (copy.getErrorMessage(), juce::String());
        for (const auto& node : loaded.state.nodes)
        {
            // A copy of the node, not a reference, since its fields are overwritten below.
            auto again = reopened.state.nodes.at (node.id);
            EXPECT_LT (vectorLength (again.position - node.position), 1e-5);
            // Both points lie within 1e-5 of the position, on an axis 11.55 long each way.
            EXPECT_NEAR (again.axisPosition, node.axisPosition, 2e-5 / axisHalfLength);
            if (c.ownAxisPositions)
            {
                EXPECT_EQ (again.axisPosition, node.axisPosition);
            }
            // The two fields that may differ have been checked by now. Setting them equal lets one
            // comparison cover all the others, so a field added to the node later is covered as
            // well.
            again.position = node.position;
            again.axisPosition = node.axisPosition;
            EXPECT_EQ (again, node);
        }
        // From there on a copy comes back exactly.
        const auto second = folder.getChildFile ("second.inflexion");
        ASSERT_TRUE (reopened.save (second).wasOk());
        Document third;
        ASSERT_TRUE (third.load (second).wasOk());
        // Once reopened, attached children stand on their axis points, so nothing is left for
        // another save to move and the comparison can be exact.
        EXPECT_EQ (third.state.nodes, reopened.state.nodes);
    }
}

// Links are followed as the kernel follows them: a relative target is read in the folder that
// holds the link, also when the way there crossed another link, and a chain may have 40 links.
TEST_F (DocumentFile, SavingWritesTheFileThatTheLinksReachForTheKernel)
{
    Document document;
    holdSample (document);
    document.state.nodes.edit ("e-inner")->properties.name = "Renamed";
    const auto real = folder.getChildFile ("real");
    ASSERT_TRUE (real.getChildFile ("sub").createDirectory());
    const auto target = real.getChildFile ("target.inflexion");
    ASSERT_TRUE (target.replaceWithText ("{}"));
    // The assertion returns from the lambda alone; the test goes on after a link that could not be
    // made.
    const auto link = [] (const juce::File& at, const juce::String& to) {
        ASSERT_EQ (::symlink (to.toRawUTF8(), at.getFullPathName().toRawUTF8()), 0);
    };
    link (folder.getChildFile ("sub"), "real/sub");
    // Reached as sub/doc.inflexion, this link lies in real/sub, so ".." means real. Resolving the
    // path by its text would give target.inflexion in the outer folder, which the check at the end
    // shows was not created.
    link (real.getChildFile ("sub/doc.inflexion"), "../target.inflexion");
    // chain-1 leads to chain-2 and so on, and chain-40 leads to the file, so a walk from chain-1
    // follows 40 links. The link made next, chain-41, starts one before that and needs 41.
    for (int i = 1; i <= 40; ++i)
        link (folder.getChildFile ("chain-" + juce::String (i)),
              i == 40 ? juce::String ("real/target.inflexion") : "chain-" + juce::String (i + 1));
    link (folder.getChildFile ("chain-41"), "chain-1");

    struct Case
    {
        const char* path;
        const char* message;
    };
    const Case cases[] = {
        { "sub/doc.inflexion", "" },
        { "chain-1", "" }, // 40 links
        { "chain-41", "Could not replace the destination file." }, // 41
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        // Put back before each case, so that the new name found in the file must come from this
        // case's save.
        ASSERT_TRUE (target.replaceWithText ("{}"));
        const auto saved = folder.getChildFile (c.path);
        EXPECT_EQ (document.save (saved).getErrorMessage(), juce::String (c.message));
        // The kernel reads through the same links, or refuses the same chain.
        Document loaded;
        // An empty message stands for a successful save, and loading through the same path has to
        // agree with it.
        EXPECT_EQ (loaded.load (saved).wasOk(), *c.message == 0);
        if (*c.message == 0)
        {
            EXPECT_EQ (testing::nodeWithId (parsed (target), "e-inner")[k.properties][k.name].toString(), "Renamed");
        }
        EXPECT_TRUE (saved.isSymbolicLink());
    }
    EXPECT_FALSE (folder.getChildFile ("target.inflexion").exists());
    // The subfolder and the target file; a temporary file left beside the target would be a third.
    EXPECT_EQ (real.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}

// While the text is written, the new file is no more readable than the document it replaces: it
// has the document's permission bits before its first byte, and another user cannot open it.
TEST_F (DocumentFile, ASaveInProgressIsReadableOnlyByTheDocumentsReaders)
{
    Document document;
    holdSample (document);
    const auto target = sampleFile();
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0600), 0);
    // Others may enter and list the folder, so that if the other user is kept out, it is due to
    // the file's own bits and not to the folder's.
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0755), 0);

    // Both stay empty until the write call has looked, so a check that never ran cannot pass for a
    // good result.
    std::optional<mode_t> modeAtFirstByte;
    std::optional<bool> openedByAnother;
    {
        // Looks at the file at the first call, before any byte is written, and hands all calls on
        // to the real write, so the save itself runs as usual.
        const Seam seam ({ {}, [&] (int fd, const char* bytes, size_t size) -> long {
                              if (!modeAtFirstByte.has_value())
                              {
                                  struct stat info;
                                  ::fstat (fd, &info);
                                  modeAtFirstByte = info.st_mode & 07777;
                                  // Only root can take on another user's identity. Run as anyone
                                  // else, the test checks the bits alone.
                                  if (::geteuid() == 0)
                                  {
                                      char path[64];
                                      // The test does not know the temporary file's name, but the
                                      // kernel gives the path of an open descriptor through this
                                      // link.
                                      std::snprintf (path, sizeof (path), "/proc/self/fd/%d", fd);
                                      char temporary[4096] = {};
                                      // readlink() does not end the text with a zero. The buffer
                                      // starts out zeroed and its last byte is held back, so the
                                      // path is terminated at any length.
                                      if (::readlink (path, temporary, sizeof (temporary) - 1) > 0)
                                      {
                                          // As nobody: a user that is neither the owner nor in its group.
                                          const auto child = ::fork();
                                          if (child == 0)
                                          {
                                              // The group has to change first: after setuid() the
                                              // process no longer has the right to do it. The
                                              // child leaves through _exit, so it runs none of the
                                              // test program's exit code.
                                              if (::setgid (65534) != 0 || ::setuid (65534) != 0)
                                                  ::_exit (2);
                                              ::_exit (::open (temporary, O_RDONLY) >= 0 ? 1 : 0);
                                          }
                                          int status = 0;
                                          ::waitpid (child, &status, 0);
                                          // Exit code 0 means the open was refused, 1 that it
                                          // succeeded and 2 that the identity could not be
                                          // changed. In the last case the result stays empty, and
                                          // the comparison below fails instead of passing unseen.
                                          if (WIFEXITED (status) && WEXITSTATUS (status) < 2)
                                              openedByAnother = WEXITSTATUS (status) == 1;
                                      }
                                  }
                              }
                              return (long) ::write (fd, bytes, size);
                          } });
        ASSERT_TRUE (document.save (target).wasOk());
    }
    EXPECT_EQ (modeAtFirstByte, std::optional<mode_t> (0600));
    if (::geteuid() == 0)
    {
        EXPECT_EQ (openedByAnother, std::optional<bool> (false));
    }
    struct stat info;
    // The bits also have to be right on the finished file, after the temporary one has taken the
    // document's place.
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 07777, 0600u);
}

// Blanks alone can carry the written text past the limit: a compact file just under it loads, and
// saving it falls back on the compact layout instead of refusing.
TEST_F (DocumentFile, ADocumentFromACompactFileNearTheLimitSavesCompact)
{
    Document document;
    testing::TreeBuilder tree { document };
    // The centres lie at x = -9, -7 and so on up to 9. Ten more nodes add enough indentation to
    // the multi-line text to widen its distance from the compact one.
    for (int i = 0; i < 10; ++i)
        tree.addChild (tree.root(), { 2.0 * i - 9.0, 0.0, 0.0 });
    // Reads the document by reference, so the same call measures the text before the description
    // is set and gives the final text afterwards.
    const auto inLayout = [&] (JsonLayout layout) {
        return formatDocumentJson (writeDocumentJson (document.state, tree.root(), {}), layout);
    };
    // A description of this length leaves the compact text 100 bytes under the limit, and the
    // multi-line one over it.
    const auto length = maxDocumentBytes - 100 - inLayout (JsonLayout::compact).size();
    // Guards the premise: if the two layouts came to differ by 100 bytes or less, both would fit
    // and the test would show nothing.
    ASSERT_GT (inLayout (JsonLayout::multiLine).size() + length, maxDocumentBytes);
    document.state.nodes.edit (tree.root())->properties.description = juce::String (std::string (length, 'x'));
    const auto text = inLayout (JsonLayout::compact);
    // Each x takes one byte in the text, so the description adds exactly its own length.
    ASSERT_EQ (text.size(), maxDocumentBytes - 100);
    const auto file = write ("compact.inflexion", text);

    Document loaded;
    ASSERT_TRUE (loaded.load (file).wasOk());
    const auto saved = folder.getChildFile ("saved.inflexion");
    ASSERT_TRUE (loaded.save (saved).wasOk());
    // The size tells which layout was used, since the multi-line text would be longer.
    EXPECT_EQ (saved.getSize(), (juce::int64) text.size());
    Document again;
    ASSERT_TRUE (again.load (saved).wasOk());
    EXPECT_EQ (again.state.nodes, document.state.nodes);
}
} // namespace kestrovane

namespace kestrovane
{
// The text saving writes straight from the records is, byte for byte, the text of the document
// object the writer builds: for the sample with its view and for random trees, whole and from a
// subtree, in both layouts, and when it is written in parts as a large document's is.
TEST_F (DocumentFile, TextFromTheRecordsIsTheDocumentObjectsText)
{
    // An assertion in here ends the lambda alone, so the calls after it still run.
    const auto expectSame = [] (const Document::State& state, const juce::String& rootId,
                                const std::optional<DocumentView>& view) {
        // The number of nodes in a piece must not show in the text. Pieces of one node put a seam
        // between all neighbours, and pieces of three leave a shorter last piece for many sizes;
        // the default is checked along with them.
        for (const auto layout : { JsonLayout::multiLine, JsonLayout::compact })
            for (const auto nodesPerPiece : { nodesPerTextPiece, (size_t) 1, (size_t) 3 })
                ASSERT_EQ (writeDocumentText (state, rootId, view, layout, nodesPerPiece),
                           formatDocumentJson (writeDocumentJson (state, rootId, view), layout));
    };
    expectSame (testing::sampleState(), "a-root", testing::sampleView());

    std::mt19937_64 random (5);
    for (int round = 0; round < 200; ++round)
    {
        SCOPED_TRACE (round);
        const auto generated = testing::makeRandomDocument (random, 40);
        expectSame (generated.state, generated.state.rootId, generated.view);
        // Any node may be picked, the root included. The tree holds at least its root, so the
        // remainder is never taken by zero.
        const auto& subtree =
            std::next (generated.state.nodes.begin(), (std::ptrdiff_t) (random() % generated.state.nodes.size()))->id;
        // No view is passed here, as the generated one belongs to the whole tree and need not lie
        // inside the subtree.
        expectSame (generated.state, subtree, {});
    }
}
} // namespace kestrovane
