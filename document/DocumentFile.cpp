/*
 * Saves a document or one of its subtrees, loads a document in place of the open one, and imports
 * a file as a subtree of the workspace. Reading goes into local variables and is checked there, so
 * a file that is refused leaves the open document as it was. Saving changes the document's own
 * record of file, revision and view only after the whole document has been written. Import gives
 * new ids to everything it brings in and can be undone, while loading clears the undo history.
 */
#include "document/Document.h"

#include "document/DocumentFileAccess.h"
#include "document/DocumentReader.h"
#include "document/DocumentWriter.h"
#include "document/SeededHash.h"

#include <unordered_map>

namespace kestrovane
{
namespace
{
const char* const cannotReopen =
    "Inflexions that touch in this older document would overlap when reopened; move them apart and save again.";

size_t sizeOf (const std::vector<std::string>& pieces)
{
    size_t size = 0;
    for (const auto& piece : pieces)
        size += piece.size();
    return size;
}

// Joins the pieces and runs them through the document reader, keeping only whether it accepted
// them. This costs a full copy and a full parse, so save() does it only for copies with offPoint
// set.
bool reopens (const std::vector<std::string>& pieces)
{
    std::string text;
    text.reserve (sizeOf (pieces));
    for (const auto& piece : pieces)
        text += piece;
    juce::String rootId;
    Document::NodeMap nodes;
    std::optional<DocumentView> view;
    return readDocumentBytes (text.data(), text.size(), rootId, nodes, &view).wasOk();
}
} // namespace

// An empty subtreeId saves the whole document; otherwise the named node becomes the root of the
// written file.
juce::Result Document::save (const juce::File& target, const juce::String& subtreeId)
{
    const auto savedRootId = subtreeId.isEmpty() ? state.rootId : subtreeId;
    if (findNode (savedRootId) == nullptr)
        return juce::Result::fail ("The subtree does not exist.");

    // Without a provider, the view from the last load or full save is written again. A view that
    // does not suit the saved nodes is dropped and does not stop the save.
    auto view = viewProvider ? std::optional<DocumentView> (viewProvider()) : storedView;
    if (view.has_value() && !isValidView (*view, state.nodes, savedRootId))
        view.reset();

    // Children read from a version 1 file may stand where no copy could reopen: nothing is written then.
    const auto nodes = nodesToWrite (state, savedRootId);
    if (!nodes.has_value())
        return juce::Result::fail (cannotReopen);
    // The readable layout is tried first: a text of 70 MiB that shrinks to 50 MiB when compact is
    // still saved, while one that stays above the limit fails before the target is touched.
    auto pieces = writeDocumentPieces (*nodes, savedRootId, view, JsonLayout::multiLine);
    // The reader takes any layout, so a document that loaded from a compact file saves to one.
    if (sizeOf (pieces) > maxDocumentBytes)
        pieces = writeDocumentPieces (*nodes, savedRootId, view, JsonLayout::compact);
    if (sizeOf (pieces) > maxDocumentBytes)
        return juce::Result::fail ("The document exceeds the 64 MiB file limit.");
    // A copy written with axis positions chosen for it is read back before it replaces anything.
    if (nodes->offPoint && !reopens (pieces))
        return juce::Result::fail (cannotReopen);

    // These views point into `pieces`, which must stay alive and unchanged until the write is
    // done.
    std::vector<std::string_view> text (pieces.begin(), pieces.end());
    if (auto written = replaceFileContent (target, text); written.failed())
        return written;

    // Exporting a subtree does not make the document saved, nor change which file it belongs to.
    // The test is on the argument, so passing the root's own id counts as an export too.
    if (subtreeId.isEmpty())
    {
        file = target;
        savedRevision = state.revision;
        storedView = view;
        notifyChanged();
    }
    return juce::Result::ok();
}

// Nothing of the open document is touched until the file has been read successfully.
juce::Result Document::load (const juce::File& source)
{
    juce::String rootId;
    NodeMap nodes;
    std::optional<DocumentView> view;
    if (auto read = readDocumentFile (source, rootId, nodes, view); read.failed())
        return read;

    // A gesture under way belongs to the old nodes, so it ends before they are replaced.
    endAnyGesture();
    state.rootId = rootId;
    state.nodes = std::move (nodes);
    takeNewRevision();
    // Taken after takeNewRevision(), so that the loaded document starts out as saved.
    savedRevision = state.revision;

    file = source;
    storedView = view;
    // A file without a view opens at its root, with nothing selected.
    workspaceId = view.has_value() ? view->workspace : state.rootId;
    selection = view.has_value() ? view->selection : Selection {};

    // The stored steps belong to the previous document and must not be applied to this one.
    undoStack.clear();
    redoStack.clear();
    notifyChanged();
    return juce::Result::ok();
}

juce::Result Document::importSubtree (const juce::File& source, const Vec3& position, const juce::String& axisId,
                                      double axisPosition)
{
    juce::String fileRootId;
    NodeMap fileNodes;
    if (auto read = readDocumentFile (source, fileRootId, fileNodes); read.failed())
        return read;

    // The imported root keeps the radius it has in the file, so the room needed depends on the
    // file and can be checked only after reading it.
    const auto rootRadius = fileNodes.at (fileRootId).radius;
    Vec3 rootPosition;
    if (!canPlaceInflexion (position, axisId, axisPosition, rootRadius) ||
        !getWorkspaceNode().resolvePlacement (position, axisId, axisPosition, rootRadius, rootPosition))
        return juce::Result::fail (
            "The import position is invalid, out of bounds, occupied or inconsistent with its axis attachment.");

    // The ids in the file are reserved along with the document's, so that a new id matches neither
    // an old nor an imported one.
    auto used = collectUsedIds();
    for (const auto& node : fileNodes)
    {
        used.insert (node.id);
        for (const auto& axis : node.axes)
            used.insert (axis.id);
        for (const auto& edge : node.edges)
            used.insert (edge.id);
    }

    // Ids of the three kinds never collide within a file, so one mapping serves them all.
    std::unordered_map<juce::String, juce::String, IdHash> fresh;
    for (const auto& node : fileNodes)
    {
        fresh[node.id] = makeUniqueId (used);
        for (const auto& axis : node.axes)
            fresh[axis.id] = makeUniqueId (used);
        for (const auto& edge : node.edges)
            fresh[edge.id] = makeUniqueId (used);
    }
    // at() throws for an id without an entry, where operator[] would quietly yield an empty one.
    // The copies are built before pushUndo(), so the document would still be unchanged.
    const auto renamed = [&fresh] (const juce::String& id) { return fresh.at (id); };

    std::vector<Node> imported;
    imported.reserve (fileNodes.size());
    for (const auto& node : fileNodes)
    {
        auto& copy = imported.emplace_back (node);
        copy.id = renamed (node.id);
        for (auto& axis : copy.axes)
            axis.id = renamed (axis.id);
        for (auto& edge : copy.edges)
        {
            edge.id = renamed (edge.id);
            edge.from = renamed (edge.from);
            edge.to = renamed (edge.to);
        }
        for (auto& child : copy.children)
            child = renamed (child);

        if (node.id == fileRootId)
        {
            // The file's root takes its parent and placement from this document. Its axisId names
            // an axis of the workspace, not of the file, and so is not renamed.
            copy.parent = workspaceId;
            copy.position = rootPosition;
            copy.axisId = axisId;
            copy.axisPosition = axisPosition;
        }
        else
        {
            copy.parent = renamed (node.parent);
            if (copy.axisId.isNotEmpty())
                copy.axisId = renamed (copy.axisId);
            if (copy.chiralMirrorId.isNotEmpty())
                copy.chiralMirrorId = renamed (copy.chiralMirrorId);
        }
    }

    const auto newRootId = renamed (fileRootId);
    pushUndo();
    for (auto& node : imported)
    {
        // Copied before the move, which would otherwise leave the id unreliable.
        const auto id = node.id;
        state.nodes.insert (id, std::move (node));
    }
    state.nodes.edit (workspaceId)->children.push_back (newRootId);
    selection = { Selection::Kind::inflexion, newRootId };
    notifyChanged();
    return juce::Result::ok();
}
} // namespace kestrovane
