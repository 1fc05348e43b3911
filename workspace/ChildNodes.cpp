#include "workspace/ChildNodes.h"

namespace kestrovane
{
namespace
{
// An id's UTF-8 text; juce::String keeps it in place while the string lives.
std::string_view bytesOf (const juce::String& id)
{
    return { id.toRawUTF8(), id.getNumBytesAsUTF8() };
}
} // namespace

const ChildNodes::List& ChildNodes::of (const Document& document, const Document::Node& node)
{
    // Equal stamps mean the same entries, so the records found before are the ones the map holds now.
    if (document.state.nodes.stamp() != stamp || &document != owner)
    {
        lists.clear();
        index.clear();
        stamp = document.state.nodes.stamp();
        owner = &document;
    }
    auto& entry = lists[&node];
    // A children list changed in place would be a change the stamp missed: looked up again.
    if (!entry.made || entry.ids != node.children.size())
    {
        entry.nodes.clear();
        entry.nodes.reserve (node.children.size());
        const auto& nodes = document.state.nodes;
        if (node.children.size() < 64)
        {
            for (const auto& id : node.children)
                if (const auto* child = document.findNode (id))
                    entry.nodes.push_back (child);
        }
        else
        {
            if (index.empty())
            {
                index.reserve (nodes.size());
                for (auto i = nodes.begin(); i != nodes.end(); ++i)
                    index.emplace (bytesOf (i.id()), &*i);
            }
            for (const auto& id : node.children)
                if (const auto found = index.find (bytesOf (id)); found != index.end())
                    entry.nodes.push_back (found->second);
        }
        entry.ids = node.children.size();
        entry.made = true;
    }
    return entry.nodes;
}
} // namespace kestrovane
