#include "workspace/ChildNodes.h"

namespace kestrovane
{
const ChildNodes::List& ChildNodes::of (const Document& document, const Document::Node& node)
{
    // Equal stamps mean the same entries, so the records found before are the ones the map holds now.
    if (document.state.nodes.stamp() != stamp || &document != owner)
    {
        lists.clear();
        stamp = document.state.nodes.stamp();
        owner = &document;
    }
    auto& entry = lists[&node];
    // A children list changed in place would be a change the stamp missed: looked up again.
    if (!entry.made || entry.ids != node.children.size())
    {
        entry.nodes.clear();
        entry.nodes.reserve (node.children.size());
        for (const auto& id : node.children)
            if (const auto* child = document.findNode (id))
                entry.nodes.push_back (child);
        entry.ids = node.children.size();
        entry.made = true;
    }
    return entry.nodes;
}
} // namespace kestrovane
