#pragma once

#include "document/Document.h"

namespace kestrovane::testing
{
// Writes nodes and axes straight into a document's tree, bypassing the edits, so tests can set
// up exact geometry. The caller keeps the result valid.
struct TreeBuilder
{
    explicit TreeBuilder (Document& d)
        : document (d)
    {}

    Document& document;

    juce::String addChild (const juce::String& parentId, Vec3 position, double radius = defaultInflexionRadius,
                           const juce::String& name = "Inflexion")
    {
        Document::Node node;
        node.id = juce::Uuid().toString();
        node.parent = parentId;
        node.position = position;
        node.radius = radius;
        node.properties.name = name;
        document.state.nodes.edit (parentId)->children.push_back (node.id);
        const auto id = node.id;
        document.state.nodes.insert (id, std::move (node));
        return id;
    }

    juce::String addAxis (const juce::String& nodeId, Vec3 direction = { 1.0, 0.0, 0.0 })
    {
        Document::Axis axis;
        axis.id = juce::Uuid().toString();
        axis.direction = direction;
        axis.properties.name = "Axis";
        document.state.nodes.edit (nodeId)->axes.push_back (axis);
        return axis.id;
    }

    // Attaches an existing child to an axis of its parent at an axis position, on the exact axis point.
    void attach (const juce::String& childId, const juce::String& axisId, double axisPosition)
    {
        auto* child = document.state.nodes.edit (childId);
        const auto* axis = document.state.nodes.at (child->parent).findAxis (axisId);
        child->axisId = axisId;
        child->axisPosition = axisPosition;
        child->position = axis->pointAt (axisPosition);
    }

    juce::String root() const { return document.state.rootId; }
};
} // namespace kestrovane::testing
