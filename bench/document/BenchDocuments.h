#pragma once

#include "document/Document.h"
#include "document/DocumentWriter.h"

#include <deque>
#include <string>
#include <vector>

namespace kestrovane::bench
{
/*  A document of `nodeCount` nodes: up to 20 children per node on a lattice inside its parent,
    breadth first until the count is reached; every tenth node has an axis and every fifth an
    edge to its previous sibling.
*/
inline Document makeDocument (size_t nodeCount)
{
    std::vector<Vec3> lattice;
    for (auto x = -8.0; x <= 8.0; x += 4.0)
        for (auto y = -8.0; y <= 8.0; y += 4.0)
            for (auto z = -8.0; z <= 8.0; z += 4.0)
                if (vectorLength ({ x, y, z }) + 1.5 <= 12.0 && lattice.size() < 20)
                    lattice.push_back ({ x, y, z });

    Document document;
    std::deque<juce::String> open { document.state.rootId };
    size_t count = 1;
    while (count < nodeCount && !open.empty())
    {
        const auto parentId = open.front();
        open.pop_front();
        auto parent = document.state.nodes.at (parentId);
        for (size_t i = 0; i < lattice.size() && count < nodeCount; ++i, ++count)
        {
            Document::Node child;
            child.id = juce::Uuid().toString();
            child.parent = parentId;
            child.position = lattice[i];
            child.radius = 1.5;
            child.properties.name = "Inflexion " + juce::String ((int) count);
            if (count % 10 == 0)
            {
                Document::Axis axis;
                axis.id = juce::Uuid().toString();
                axis.properties.name = "Axis";
                child.axes.push_back (axis);
            }
            if (count % 5 == 0 && !parent.children.empty())
                parent.edges.push_back ({ juce::Uuid().toString(), parent.children.back(), child.id, {} });
            parent.children.push_back (child.id);
            open.push_back (child.id);
            const auto id = child.id;
            document.state.nodes.insert (id, std::move (child));
        }
        document.state.nodes.insert (parentId, std::move (parent));
    }
    return document;
}

// The written text of a document.
inline std::string textOf (const Document& document)
{
    return formatDocumentJson (writeDocumentJson (document.state, document.state.rootId, {}));
}

// The number of nodes of the largest such document whose written text stays within the file limit.
inline size_t nodesNearLimit()
{
    const auto probe = makeDocument (1000);
    const auto bytesPerNode = (double) textOf (probe).size() / 1000.0;
    return (size_t) ((double) maxDocumentBytes / bytesPerNode);
}

// The largest such document whose multi-line text stays within the file limit, found from
// nodesNearLimit() downwards in steps of 1%; the text is given back beside it.
inline Document largestDocument (std::string& text)
{
    for (auto count = nodesNearLimit();; count = count * 99 / 100)
    {
        auto document = makeDocument (count);
        if (text = textOf (document); text.size() <= maxDocumentBytes)
            return document;
    }
}
} // namespace kestrovane::bench
