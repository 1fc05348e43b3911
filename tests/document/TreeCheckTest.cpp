/*
 * Damages random documents and demands that two tree checks, treeHolds on nodes in shuffled order
 * and checkTreeInIdOrder on the same nodes sorted by id, give the same verdict. Each round turns a
 * document into shared nodes, shuffles them, lets Mutator change up to two things, then gives each
 * check its own deep copy, because a check may write positions. The untouched list stays behind as
 * the reference for trees that fail. One random generator feeds all the draws, so a round depends
 * on the rounds before it.
 */
#include "document/DocumentValidation.h"
#include "tests/document/DocumentSamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace kestrovane
{
namespace
{
class Mutator
{
public:
    // Both arguments are kept by reference: the generator and the node list must outlive the
    // mutator, and changes land in the caller's nodes.
    Mutator (std::mt19937_64& r, ReadNodes& n)
        : random (r)
        , nodes (n)
    {}

    // Both bounds are inclusive, so anyNode needs at least one node; an empty list would ask for
    // the range 0 to -1.
    int pick (int low, int high) { return std::uniform_int_distribution<int> (low, high) (random); }
    Document::Node& anyNode() { return *nodes[(size_t) pick (0, (int) nodes.size() - 1)]; }
    const juce::String& anyId() { return anyNode().id; }

    // One change of the kind that a hand-edited or damaged file shows.
    void mutate()
    {
        auto& node = anyNode();
        switch (pick (0, 13))
        {
            case 0:
                if (!node.children.empty())
                    node.children[(size_t) pick (0, (int) node.children.size() - 1)] = anyId();
                break;
            case 1:
                node.children.push_back (pick (0, 1) == 0 ? juce::String ("nobody") : anyId());
                break;
            case 2:
                if (!node.children.empty())
                    node.children.erase (node.children.begin() + pick (0, (int) node.children.size() - 1));
                break;
            case 3:
                node.parent = anyId();
                break;
            case 4:
                // The two draws are independent: the shift is nothing, 1e-5 in x, 9e-6 in y, or
                // both, which is about 1.35e-5 long.
                node.position = node.position + Vec3 { pick (0, 1) * 1e-5, pick (0, 1) * 9e-6, 0.0 };
                break;
            case 5:
                node.position = anyNode().position;
                break;
            case 6:
            {
                // The other node need not be the parent, so the axis id may belong to an unrelated
                // node, or be empty when that node has no axes.
                const auto& other = anyNode();
                node.axisId = other.axes.empty() ? juce::String() : other.axes.front().id;
                break;
            }
            case 7:
                node.axisPosition = pick (0, 1) == 0 ? -node.axisPosition : node.axisPosition + 1e-9;
                break;
            case 8:
                node.chiralMirrorId = anyId();
                break;
            case 9:
                if (!node.edges.empty())
                    node.edges.front().to = anyId();
                break;
            case 10:
                // Adds an edge that joins the same two ends the other way round, to see that both
                // checks treat reversed duplicates alike.
                if (!node.edges.empty())
                    node.edges.push_back ({ "again", node.edges.front().to, node.edges.front().from, {} });
                break;
            case 11:
                node.radius *= pick (0, 1) == 0 ? 2.0 : 1.0 + 1e-12;
                break;
            case 12:
                node.position = node.position + Vec3 { 0.0, 0.0, pick (0, 1) == 0 ? 5e-7 : 2e-6 };
                break;
            case 13:
                makeCycle (node);
                break;
        }
    }

private:
    // Hangs the node below its own first child, out of reach of the root.
    void makeCycle (Document::Node& node)
    {
        // A leaf has no child to hang below, and a node without a parent has nothing to be cut
        // from.
        if (node.children.empty() || node.parent.isEmpty())
            return;
        // The old parent id is needed for this search, so node.parent is overwritten last. With R
        // above A above B, cutting A leaves R without A, B listing A, and A still listing B.
        for (auto& parent : nodes)
            if (parent->id == node.parent)
                std::erase (parent->children, node.id);
        for (auto& child : nodes)
            if (child->id == node.children.front())
                child->children.push_back (node.id);
        node.parent = node.children.front();
    }

    std::mt19937_64& random;
    ReadNodes& nodes;
};

// Copying the list alone would copy the pointers and let one check see the other's writes, so each
// node is cloned.
ReadNodes copyOf (const ReadNodes& nodes)
{
    ReadNodes copy;
    for (const auto& node : nodes)
        copy.push_back (std::make_shared<Document::Node> (*node));
    return copy;
}

// Reorders the pointers without cloning, so the result shows whatever was written to the nodes of
// the given list.
ReadNodes sortedById (const ReadNodes& nodes)
{
    ReadNodes sorted;
    for (const auto i : idOrder (nodes))
        sorted.push_back (nodes[i]);
    return sorted;
}
} // namespace

// The checks that show a document valid by its own order, and the checks in id order that
// decide the message, accept exactly the same trees and store the same positions, in the format
// version that keeps positions as written and in one that puts them on their axis points.
TEST (TreeChecks, FileOrderAgreesWithIdOrder)
{
    std::mt19937_64 random (11);
    int accepted = 0;
    for (int round = 0; round < 3000; ++round)
    {
        SCOPED_TRACE (round);
        const auto document = testing::makeRandomDocument (random, 40);
        ReadNodes nodes;
        for (const auto& node : document.state.nodes)
            nodes.push_back (std::make_shared<Document::Node> (node));
        std::shuffle (nodes.begin(), nodes.end(), random);

        Mutator mutator (random, nodes);
        for (auto changes = mutator.pick (0, 2); changes > 0; --changes)
            mutator.mutate();

        // The copies are taken after the changes and before either check, so both start from equal
        // input and nodes keeps that input.
        auto fileOrder = copyOf (nodes);
        auto idOrdered = sortedById (copyOf (nodes));
        const auto version = round % 2 == 0 ? 3 : 1;
        const auto held = treeHolds (document.state.rootId, fileOrder, version);
        const auto checked = checkTreeInIdOrder (document.state.rootId, idOrdered, version);
        ASSERT_EQ (held, checked.wasOk()) << checked.getErrorMessage();
        if (held)
        {
            ++accepted;
            // Sorting puts the same id at the same index in both lists, which lets the stored
            // positions be compared pairwise.
            const auto sorted = sortedById (fileOrder);
            for (size_t i = 0; i < sorted.size(); ++i)
                ASSERT_EQ (*sorted[i], *idOrdered[i]);
        }
        else
        {
            for (size_t i = 0; i < nodes.size(); ++i)
                ASSERT_EQ (*fileOrder[i], *nodes[i]); // a tree that fails is left as it was read
        }
    }
    // Guards against a one-sided run: of 3000 rounds at least 801 must pass and at least 501 must
    // fail, or agreement would prove little.
    EXPECT_GT (accepted, 800);
    EXPECT_LT (accepted, 2500);
}
} // namespace kestrovane
