#pragma once

#include "document/Selection.h"
#include "document/Vec3.h"

namespace kestrovane
{
// The camera and context saved with a document; the view captures and applies it.
struct DocumentView
{
    juce::String workspace; // id of the entered node
    Selection selection;
    double yaw = 0.55; // radians
    double pitch = 0.35; // radians
    double zoom = 1.0;
    Vec3 pivot;
    struct Pan
    {
        double x = 0.0, y = 0.0;
        friend bool operator== (const Pan&, const Pan&) = default;
    };
    Pan pan; // the view's pan in pixels divided by its scale
    juce::String anchor; // id of a child of the workspace, or empty

    friend bool operator== (const DocumentView&, const DocumentView&) = default;
};
} // namespace kestrovane
