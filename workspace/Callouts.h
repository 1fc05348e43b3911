#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

namespace kestrovane
{
namespace callout
{
constexpr double waitMs = 500.0; // a hover opens nothing before this
constexpr double fullCircleMs = 500.0; // a whole circle grows or retracts in this time
constexpr double labelMs = 200.0; // the leader and label come out in this time
} // namespace callout

enum class CalloutState : int
{
    waiting = 0,
    growing = 1,
    labelFading = 2,
    shown = 3,
    retracting = 4
};

// The animation of one hover callout (message thread only). Fractions run 0 .. 1; times are ms of the
// view's clock.
struct CalloutAnimation
{
    juce::String nodeId;
    CalloutState state = CalloutState::waiting;
    bool enterHint = false; // retracted only by pointer movement or a settle, not by hover changes
    bool rightSide = true; // the label opens to the right of the node
    double stateStart = 0.0;
    double arcStart = 0.0, arcEnd = 0.0; // drawn part of the circle, in turns
    double labelProgress = 0.0;
    double arcStartFrom = 0.0, arcEndFrom = 0.0, labelFrom = 0.0; // values when the state began
};

// A new callout: waiting for the hover to last, or, for the enter hint, growing at once.
CalloutAnimation makeCallout (const juce::String& nodeId, bool rightSide, double now, bool enterHint);
// Steps one callout to `now`, through as many states as the time covers.
void advanceCallout (CalloutAnimation& callout, double now);
// Steps every callout and removes those whose circle has retracted to nothing; the others keep their order.
void advanceCallouts (std::vector<CalloutAnimation>& callouts, double now);
void startRetracting (CalloutAnimation& callout, double now);
// A retracting callout grows back from where its circle is.
void growBack (CalloutAnimation& callout, double now);
// When a retracting callout's circle will be gone.
double retractionEnd (const CalloutAnimation& callout);
// Hover moved to `target` (empty: none): its callout grows or is added, the others retract (enter
// hints excepted). `rightSideForNew` is where a new callout's label would open.
void retargetCallouts (std::vector<CalloutAnimation>& callouts, const juce::String& target, double now,
                       bool rightSideForNew);

// Where a callout's label box goes in a w x h view, for the leader's start on the circle and the
// label's text width: beside the node on its side, within the view.
juce::Rectangle<float> calloutBox (juce::Point<float> leaderStart, bool rightSide, float textWidth, bool hasDetail,
                                   int width, int height);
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
