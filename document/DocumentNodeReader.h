#pragma once

#include "document/Document.h"
#include "document/DocumentValidation.h"
#include "document/SeededHash.h"

#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kestrovane
{
/*  An axis or an edge object of a node, read where it stands in the text so that only its values
    are kept: the values, and the outcome of its field checks, all but the check that its id is
    new, which needs every id that comes before it in the reading order.
*/
struct ReadAxis
{
    std::optional<juce::String> id; // a non-empty string, or nothing
    bool identityHolds = false; // direction and properties as they must be
    const char* failure = nullptr; // the first optional field that fails, with its sentence
    Document::Axis axis;
};

struct ReadEdge
{
    std::optional<juce::String> id;
    bool fieldsHold = false; // endpoints and properties as they must be
    Document::Edge edge;
};

ReadAxis readAxisFields (const juce::var& element);
ReadEdge readEdgeFields (const juce::var& element);

/*  The first half of reading: every node with its axes, edges and child references, and their
    field checks, in the order of the file. One set of used ids spans every node, axis and edge.
*/
class NodeReader
{
public:
    // `expectedIds` sizes the set of used ids (a guess; it may be exceeded).
    NodeReader (int formatVersion, size_t expectedIds);

    // A node object, with its axes and edges as read from its arrays when they were arrays.
    juce::Result read (const juce::var& element, std::vector<ReadAxis>&& axes, std::vector<ReadEdge>&& edges,
                       Document::Node& node);

private:
    // A non-empty id not used before by any node, axis or edge of the file; it is then used. The
    // set holds views of the ids' text, which the nodes read keep alive.
    bool claim (const std::optional<juce::String>& id);

    const int version;
    std::unordered_set<std::string_view, BytesHash> used;
};

// Generous estimates of what the reader keeps on the heap for each.
size_t estimatedBytes (const juce::String& text);
size_t estimatedBytes (const Document::Axis& axis);
size_t estimatedBytes (const Document::Edge& edge);
size_t estimatedBytes (const Document::Node& node);
} // namespace kestrovane
