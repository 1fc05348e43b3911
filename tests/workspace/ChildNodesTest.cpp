/*
 * Holds one ChildNodes object through a run of edits to a document and compares its answer, after
 * each edit, with a list built afresh by looking up every child id. Keeping the same object is the
 * point: an answer remembered from before an edit would differ from the fresh list. The run is
 * made once with 5 children and once with 300.
 */
#include "workspace/ChildNodes.h"
#include "tests/support/TreeBuilder.h"

#include <gtest/gtest.h>

namespace kestrovane
{
namespace
{
// What the lists must hold: the records of the children that exist, in the node's order.
ChildNodes::List lookedUp (const Document& document, const juce::String& parentId)
{
    ChildNodes::List list;
    // An id whose record is gone is passed over, so the expected list can be shorter than the
    // node's own.
    for (const auto& id : document.findNode (parentId)->children)
        if (const auto* child = document.findNode (id))
            list.push_back (child);
    return list;
}

// Few children and many (found through the hash), after each kind of change of the tree.
TEST (ChildNodes, FollowTheDocumentThroughEveryChange)
{
    for (const auto count : { 5, 300 })
    {
        SCOPED_TRACE (count);
        Document document;
        testing::TreeBuilder tree { document };
        std::vector<juce::String> ids;
        for (int i = 0; i < count; ++i)
            ids.push_back (tree.addChild (tree.root(), { 0.01 * i, 0.0, 0.0 }, 0.01));
        // A grandchild, so that a second, short list is asked for from the same object in turn
        // with the root's.
        const auto inner = tree.addChild (ids[1], {}, 1.0);
        ChildNodes children;
        const auto expectCurrent = [&] (const char* what) {
            SCOPED_TRACE (what);
            EXPECT_EQ (children.of (document, document.state.nodes.at (tree.root())), lookedUp (document, tree.root()));
            EXPECT_EQ (children.of (document, document.state.nodes.at (ids[1])), lookedUp (document, ids[1]));
        };
        expectCurrent ("made");
        expectCurrent ("asked again");

        auto* root = document.state.nodes.edit (tree.root());
        std::swap (root->children[0], root->children[2]);
        expectCurrent ("reordered");
        document.state.nodes.erase (ids[3]);
        expectCurrent ("a record gone, its id still listed");
        auto replaced = document.state.nodes.at (ids[4]);
        replaced.radius = 0.02;
        document.state.nodes.insert (ids[4], replaced);
        expectCurrent ("a record replaced");
        tree.addChild (tree.root(), { 0.0, 0.5, 0.0 }, 0.01);
        expectCurrent ("a child added");

        auto copy = document;
        // The copy was taken before this edit, so it must go on answering with its own records.
        document.state.nodes.edit (ids[2])->radius = 0.03;
        expectCurrent ("the original edited while a copy shares its records");
        EXPECT_EQ (children.of (copy, copy.state.nodes.at (copy.state.rootId)), lookedUp (copy, copy.state.rootId));
    }
}
} // namespace
} // namespace kestrovane
