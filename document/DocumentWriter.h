#pragma once

#include "document/Document.h"
#include "document/Json.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrovane
{
// The largest document file, in bytes (64 MiB).
constexpr size_t maxDocumentBytes = 67108864;

// A node as the file lists it, with the axis position it is written with.
struct WrittenNode
{
    const Document::Node* node;
    double axisPosition;
};

struct WrittenNodes
{
    std::vector<WrittenNode> nodes;
    bool offPoint = false; // some attached child's position is not its axis point
};

/*  The node `rootId` and its subtree in the order the file lists them, depth first in pre-order
    with children in list order, each with its own axis position; except that the children of a
    node where one stands off its axis point (only a child read from a version 1 file can) get the
    axis positions with which the copy reopens clear of each other (reopeningAxisPositions).
    Nothing when there are none. Each attached child's axis is found in constant time.
*/
std::optional<WrittenNodes> nodesToWrite (const Document::State& state, const juce::String& rootId);

/*  The document object of the file (version 3): the nodes that nodesToWrite gives, the saved root
    written as a root (empty parent, axis and mirror, zero position and axis position), then the
    view if given. Where no axis positions make the copy reopen, with the children's own.
*/
juce::var writeDocumentJson (const Document::State& state, const juce::String& rootId,
                             const std::optional<DocumentView>& view);

// From this many nodes on, a document's text is written in parts, one on each of a few threads.
constexpr size_t nodesPerTextPiece = 25000;

/*  The file's text of the document object of those nodes, written straight from the records, as
    pieces to be written one after the other: a large document's nodes are written in parts of at
    least `nodesPerPiece` nodes each, on up to four threads, which only read the records.
*/
std::vector<std::string> writeDocumentPieces (const WrittenNodes& nodes, const juce::String& rootId,
                                              const std::optional<DocumentView>& view,
                                              JsonLayout layout = JsonLayout::multiLine,
                                              size_t nodesPerPiece = nodesPerTextPiece);
// The text of writeDocumentJson in one piece.
std::string writeDocumentText (const Document::State& state, const juce::String& rootId,
                               const std::optional<DocumentView>& view, JsonLayout layout = JsonLayout::multiLine,
                               size_t nodesPerPiece = nodesPerTextPiece);

// The file's text of a document object: UTF-8, no BOM, doubles that read back bit for bit; the
// compact layout is what saving falls back on when the multi-line one passes the file limit.
std::string formatDocumentJson (const juce::var& document, JsonLayout layout = JsonLayout::multiLine);

juce::var propertiesToVar (const Document::Properties& properties);
// An array of three doubles.
juce::var vector3ToVar (const Vec3& vector);
juce::var viewToVar (const DocumentView& view);

// Whether a view may be saved with, or read from, a file whose root is `rootId`: the camera in
// range and every reference resolving inside the workspace, which lies at or below the root.
bool isValidView (const DocumentView& view, const Document::NodeMap& nodes, const juce::String& rootId);

// "none", "inflexion", "axis" or "edge"; empty for a value outside the enumeration.
const char* selectionKindName (Selection::Kind kind);
} // namespace kestrovane
