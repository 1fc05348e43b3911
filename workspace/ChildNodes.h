#pragma once

#include "document/Document.h"
#include "document/SeededHash.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrovane
{
/*  The records of a node's children, found by id once for each content of the document's node map
    instead of on every use: a workspace of 20,000 children is walked, picked and hinted many times
    between two edits, and each lookup by id compares strings all down the map.

    The lists hold the children that exist, in the node's order. A list stays valid until the next
    call made after the map changed (its stamp says when). Many children are found through a hash of
    every id, made once for the map: lookups down the map miss the cache at nearly every comparison.
    Message thread only, like the document.
*/
class ChildNodes
{
public:
    using List = std::vector<const Document::Node*>;

    const List& of (const Document& document, const Document::Node& node);

private:
    std::uint64_t stamp = 0;
    const Document* owner = nullptr;
    struct Entry
    {
        List nodes;
        size_t ids = 0; // the length of the children list it was made from
        bool made = false;
    };
    std::unordered_map<const Document::Node*, Entry> lists;
    // The records by id (the map's own key strings), for the current map. The ids come from files, so they
    // are hashed with the process's secret, as the document's own tables are.
    std::unordered_map<std::string_view, const Document::Node*, BytesHash> index;
};
} // namespace kestrovane
