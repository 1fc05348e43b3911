/*
 * Pairs a constant for each property name with one list of them all, so that code can ask for a
 * single key or walk the whole set.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace kestrovane
{
// The property names of the document file, made once: the writer, the reader and the parser's
// list of names to keep share them.
struct DocumentKeys
{
    // Members are initialised in the order they are declared, so these must stay above `all`,
    // which copies them. A new name needs an entry there too.
    const juce::Identifier format { "format" }, version { "version" }, root { "root" }, nodes { "nodes" },
        view { "view" };
    // axisStep is the integer that version 1 files carry where later versions have axisPosition.
    const juce::Identifier id { "id" }, parent { "parent" }, position { "position" }, radius { "radius" },
        axisId { "axisId" }, axisPosition { "axisPosition" }, axisStep { "axisStep" },
        chiralMirrorId { "chiralMirrorId" }, properties { "properties" }, axes { "axes" }, edges { "edges" },
        children { "children" };
    const juce::Identifier direction { "direction" }, gamut { "gamut" }, warp { "warp" }, bias { "bias" },
        radiusLabel { "radiusLabel" }, positiveLabel { "positiveLabel" }, negativeLabel { "negativeLabel" },
        usePercentage { "usePercentage" };
    // An edge's two ends, which must be different and not empty.
    const juce::Identifier from { "from" }, to { "to" };
    // The same four serve the properties object of nodes, axes and edges.
    const juce::Identifier name { "name" }, description { "description" }, colour { "colour" }, style { "style" };
    const juce::Identifier selection { "selection" }, kind { "kind" }, workspace { "workspace" }, yaw { "yaw" },
        pitch { "pitch" }, zoom { "zoom" }, pivot { "pivot" }, pan { "pan" }, anchor { "anchor" };

    // Every name above.
    const std::vector<juce::Identifier> all {
        format,        version,   root,         nodes,    view,           id,          parent,        position,
        radius,        axisId,    axisPosition, axisStep, chiralMirrorId, properties,  axes,          edges,
        children,      direction, gamut,        warp,     bias,           radiusLabel, positiveLabel, negativeLabel,
        usePercentage, from,      to,           name,     description,    colour,      style,         selection,
        kind,          workspace, yaw,          pitch,    zoom,           pivot,       pan,           anchor
    };
};

// The reference may be kept: it names one object that lasts until static objects are destroyed.
const DocumentKeys& documentKeys();
} // namespace kestrovane
