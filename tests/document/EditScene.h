#pragma once

#include "tests/support/TreeBuilder.h"

#include <gtest/gtest.h>

namespace kestrovane::testing
{
// Rounding in the axis span stays far below this; a wrong formula misses by much more.
constexpr double spanTolerance = 1e-12;

inline void expectNear (const Vec3& actual, const Vec3& expected)
{
    EXPECT_NEAR (actual.x, expected.x, spanTolerance);
    EXPECT_NEAR (actual.y, expected.y, spanTolerance);
    EXPECT_NEAR (actual.z, expected.z, spanTolerance);
}

// Makes two attached siblings chiral mirrors of each other; the caller puts them at inverse positions.
inline void pairMirrors (Document& document, const juce::String& first, const juce::String& second)
{
    document.state.nodes.edit (first)->chiralMirrorId = second;
    document.state.nodes.edit (second)->chiralMirrorId = first;
}

// A root axis (1, 0, 0) with two children of radius 0.45 at 0.5 and -0.5 that mirror each other.
struct MirroredPair
{
    juce::String axis, first, second;

    explicit MirroredPair (Document& document)
    {
        TreeBuilder tree { document };
        axis = tree.addAxis (tree.root());
        first = tree.addChild (tree.root(), {});
        second = tree.addChild (tree.root(), {});
        tree.attach (first, axis, 0.5);
        tree.attach (second, axis, -0.5);
        pairMirrors (document, first, second);
    }
};

/*  A root workspace with exact geometry, built without edits, so every edit under test starts from
    the same tree with empty stacks; `changes` counts onChange calls.

    Root axes: x (1, 0, 0), y (0, 1, 0), z (0, 0, 1); z has nothing attached.
    Children of the root (radius 0.45):
        a  free (0, 0, 5), with an inner axis (0, 0, 1) and a free grandchild at (0, 0, 2)
        b  free (0, 0, -5); edge a-b
        c  on x at 0.5 (5.775, 0, 0), chiral mirror of d on x at -0.5
        e  on y at 0.6 (0, 6.93, 0), mirror image free
        g  on y at 0.03 (0, 0.3465, 0), too near the centre to be mirrored
        k  on x at 0.8 (9.24, 0, 0), whose mirror image f blocks
        f  free (-9.24, 0, 0.8)
*/
struct EditScene
{
    Document document;
    int changes = 0;
    juce::String root, xAxis, yAxis, zAxis, a, b, c, d, e, g, k, f, innerAxis, grandchild, edge;

    EditScene()
    {
        TreeBuilder tree { document };
        root = tree.root();
        xAxis = tree.addAxis (root, { 1.0, 0.0, 0.0 });
        yAxis = tree.addAxis (root, { 0.0, 1.0, 0.0 });
        zAxis = tree.addAxis (root, { 0.0, 0.0, 1.0 });
        a = tree.addChild (root, { 0.0, 0.0, 5.0 });
        b = tree.addChild (root, { 0.0, 0.0, -5.0 });
        c = tree.addChild (root, {});
        d = tree.addChild (root, {});
        e = tree.addChild (root, {});
        g = tree.addChild (root, {});
        k = tree.addChild (root, {});
        f = tree.addChild (root, { -9.24, 0.0, 0.8 });
        tree.attach (c, xAxis, 0.5);
        tree.attach (d, xAxis, -0.5);
        tree.attach (e, yAxis, 0.6);
        tree.attach (g, yAxis, 0.03);
        tree.attach (k, xAxis, 0.8);
        pairMirrors (document, c, d);
        innerAxis = tree.addAxis (a, { 0.0, 0.0, 1.0 });
        grandchild = tree.addChild (a, { 0.0, 0.0, 2.0 });

        Document::Edge link;
        link.id = edge = juce::Uuid().toString();
        link.from = a;
        link.to = b;
        link.properties.name = "Edge";
        document.state.nodes.edit (root)->edges.push_back (link);

        document.onChange = [this] { ++changes; };
    }

    EditScene (const EditScene&) = delete;
    EditScene& operator= (const EditScene&) = delete;

    const Document::Node& node (const juce::String& id) const { return document.state.nodes.at (id); }
};
} // namespace kestrovane::testing
