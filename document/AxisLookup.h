#pragma once

#include "document/Document.h"
#include "document/IdTable.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace kestrovane
{
/*  The axis of a node by its id, in constant time: a node's few axes by a walk over them, as
    Document::Node::findAxis does, and those of a node with many through a table of its ids made on
    the first lookup. Saving looks up each attached child's axis; a walk over thousands of axes for
    each of tens of thousands of children cost more than writing them. Holds pointers into the
    nodes, which must outlive it unchanged. Single-threaded.
*/
class AxisLookup
{
public:
    // The first axis of `node` with that id, or null.
    const Document::Axis* find (const Document::Node& node, const juce::String& id);

private:
    struct Table
    {
        IdTable ids;
        std::vector<std::uint32_t> axisOfNumber; // a repeated id keeps its first axis
    };
    std::unordered_map<const Document::Node*, Table> tables;
};
} // namespace kestrovane
