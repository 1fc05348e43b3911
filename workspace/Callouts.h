#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

namespace kestrovane
{
// One visible hover callout as the overlay paints and hit-tests it (view pixels). Immutable once
// published; built on the message thread.
struct CalloutDrawing
{
    juce::String nodeId, title, detail;
    juce::Path arc;
    juce::Point<float> leaderStart, leaderEnd;
    juce::Rectangle<float> box;
    juce::Colour textColour, boxColour, accentColour;
    bool labelShown = false;
    bool hovered = false;
};

using CalloutList = std::vector<CalloutDrawing>;

// The arrows of a move or resize drag (view pixels). Immutable once published.
struct MovementDrawing
{
    std::vector<juce::Line<float>> arrows; // each points away from the node
    juce::Colour colour;
    juce::Rectangle<float> circle;
    bool resize = false;
    juce::String lockLetter;
    float letterX = 0.0f, letterY = 0.0f;
};
} // namespace kestrovane
