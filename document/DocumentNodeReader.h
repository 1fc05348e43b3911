#pragma once

#include "document/Document.h"
#include "document/DocumentValidation.h"
#include "document/Json.h"

#include <memory>
#include <vector>

namespace kestrovane
{
/*  The first half of reading: the elements of a file's "nodes" array, read straight from the
    text into node records with the field checks of every node, axis, edge and child reference,
    in the order of the file. No var is built: what the reader keeps is what the document will
    hold, and the budget is charged for it as it is built. A name given twice in one object counts
    with its last value, as in the parser's objects. One set of used ids spans every node, axis
    and edge. After the first refusal, or once the budget is spent, the elements are only checked
    as JSON text.
*/
class NodeReader
{
public:
    // `expectedIds` sizes the set of used ids (a guess; it may be exceeded).
    NodeReader (int formatVersion, size_t expectedIds, JsonBudget& budget);
    // Gives back to the budget what it charged.
    ~NodeReader();

    NodeReader (const NodeReader&) = delete;
    NodeReader& operator= (const NodeReader&) = delete;

    // One element, from its first character; `depth` is the array's. Where the element ends;
    // throws JsonFault where the text there is no JSON value. `more` is cleared once the rest of
    // the array needs only checking.
    const char* read (const char* element, const char* end, int depth, bool& more);

    // The nodes read, in file order, how many children, edges and axes they hold, and their ids
    // as the reader found them; or the first refusal among them.
    juce::Result takeNodes (ReadNodes& nodes, size_t& references, ReadIds& ids);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// Generous estimates of what the reader keeps on the heap for each.
size_t estimatedBytes (const juce::String& text);
size_t estimatedBytes (const Document::Axis& axis);
size_t estimatedBytes (const Document::Edge& edge);
size_t estimatedBytes (const Document::Node& node);
// A child reference of `textBytes` bytes.
size_t estimatedChildBytes (size_t textBytes);
} // namespace kestrovane
