/*
 * Builds what the workspace benchmarks draw and drag: a document of randomly placed spheres with
 * axes and edges, and the scene inputs for viewing it. makeWorkspace settles the children in a
 * local list, links edges by the ids in that list, and only then moves the nodes into the
 * document. defaultInputs takes the finished document, since its frame starts from that document's
 * workspace id.
 */
#pragma once

#include "workspace/SceneBuilder.h"

#include <set>

namespace kestrovane::bench
{
// A root workspace with `children` non-overlapping children of one radius spread through it (a fixed
// seed, so every run builds the same document), the three coordinate axes, and `edges` edges between
// distinct pairs.
inline Document makeWorkspace (int children, double radius, int edges)
{
    Document document;
    auto* root = document.state.nodes.edit (document.state.rootId);
    for (const auto& direction : { Vec3 { 1.0, 0.0, 0.0 }, Vec3 { 0.0, 1.0, 0.0 }, Vec3 { 0.0, 0.0, 1.0 } })
    {
        Document::Axis axis;
        axis.id = juce::Uuid().toString();
        axis.direction = direction;
        axis.properties.name = "Axis";
        root->axes.push_back (axis);
    }

    juce::Random random (20240611);
    std::vector<Document::Node> placed;
    // Draws positions until enough are accepted and has no other way out, so this many spheres of
    // this radius must fit.
    while ((int) placed.size() < children)
    {
        const Vec3 p { random.nextDouble() * 24.0 - 12.0, random.nextDouble() * 24.0 - 12.0,
                       random.nextDouble() * 24.0 - 12.0 };
        if (vectorLength (p) + radius > workspaceRadius)
            continue;
        // Centres closer than one diameter overlap: at radius 0.6, a distance of 1.1 is rejected
        // and 1.3 kept.
        if (std::any_of (placed.begin(), placed.end(),
                         [&] (const Document::Node& n) { return vectorLength (n.position - p) < 2.0 * radius; }))
            continue;
        Document::Node node;
        node.id = juce::Uuid().toString();
        node.parent = document.state.rootId;
        node.position = p;
        node.radius = radius;
        node.properties.name = "Inflexion " + juce::String ((int) placed.size());
        node.properties.style = (int) placed.size() % 3;
        placed.push_back (node);
    }

    root = document.state.nodes.edit (document.state.rootId);
    std::set<std::pair<int, int>> pairs;
    // Capped at the number of distinct pairs, or the loop would never end: 4 children allow 6
    // edges.
    while ((int) pairs.size() < std::min (edges, children * (children - 1) / 2))
    {
        const auto a = random.nextInt (children), b = random.nextInt (children);
        // Ordering the ends makes (7, 3) and (3, 7) one key, so a pair is linked once in either
        // direction.
        if (a == b || !pairs.insert ({ std::min (a, b), std::max (a, b) }).second)
            continue;
        root->edges.push_back ({ juce::Uuid().toString(),
                                 placed[(size_t) a].id,
                                 placed[(size_t) b].id,
                                 { "Edge", {}, juce::Colour (0xff75c8dd), (int) pairs.size() % 3 } });
    }
    // Runs after the edges are made, because they read ids from nodes that are moved from here.
    for (auto& node : placed)
    {
        root->children.push_back (node.id);
        // Copied because the same call that takes the id also moves the node holding it.
        const auto id = node.id;
        document.state.nodes.insert (id, std::move (node));
    }
    return document;
}

// What the view passes for a 1200 x 800 window at the default camera, hovering nothing.
inline SceneInputs defaultInputs (const Document& document)
{
    SceneInputs in;
    in.width = 1200;
    in.height = 800;
    in.frame.outerId = document.workspaceId;
    in.liveCamera = in.frame.camera;
    in.activeSlice = makeSlice ({ 0.0, 0.0, 1.0 }, { 1.0, 0.0, 0.0 });
    in.text = juce::Colour (0xff0f172b);
    in.accent = juce::Colour (0xff0091b3);
    in.background = juce::Colour (0xffeeeeee);
    return in;
}
} // namespace kestrovane::bench
