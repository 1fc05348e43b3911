#pragma once

#include "workspace/Scene.h"

#include <map>
#include <optional>
#include <vector>

namespace kestrovane
{
// A whole travel animation lasts this long, however many levels it crosses.
constexpr double transitionDurationMs = 500.0;

// One nesting level crossed by a travel. Cameras are in the coordinates of the outer workspace.
struct TransitionLeg
{
    juce::String outerId; // the outer workspace of the pair
    juce::String innerId; // its child that is entered or left
    Vec3 focus; // centre of the inner node in outer coordinates
    ViewState from, to;
    double blendFrom = 0.0, blendTo = 0.0; // 0 = outer workspace, 1 = inside the inner one
    double levelScale = 1.0; // inner radius / 12
};

// A running travel: its legs in travel order share the duration equally, each with its own smoothstep.
struct Transition
{
    std::vector<TransitionLeg> legs;
    double startMs = 0.0;
    double strength = 1.0; // highlight strength at the start
    Selection selection; // the scene fades these highlights during the travel
    juce::String hoveredInflexionId;
};

// The levels a travel from the current workspace to the target crosses, in travel order: the
// ancestors up to the target, or the descendants from the current workspace's child down to it.
// Nothing when the target is neither above nor below (a cousin, or an unknown id). Every walk up the
// parents stops after as many steps as there are nodes, so a broken tree cannot hang it.
std::optional<std::vector<juce::String>> findTravelLevels (const Document& document, const juce::String& currentId,
                                                           const juce::String& targetId);

// A camera of an inner workspace seen from its outer one: zoom divided by the level scale, pivot
// carried into outer coordinates; yaw, pitch, pan and the pivot node stay.
ViewState toOuterCamera (const ViewState& inner, const Vec3& focus, double levelScale);

// The legs of a travel that starts from `camera` in `currentId` and crosses `levels`. Each level's
// camera is what that workspace shows when entered (cameraForWorkspace with `remembered`).
std::vector<TransitionLeg> planLegs (const Document& document, const std::map<juce::String, ViewState>& remembered,
                                     int width, int height, const ViewState& camera, const juce::String& currentId,
                                     const std::vector<juce::String>& levels);

// The frame camera of a transition at `nowMs` for a view of this size (smoothstep per leg, yaw along
// the remainder of its difference, zoom along its logarithm, the focus node on a straight screen path).
FrameCamera evaluateTransition (const Transition& transition, double nowMs, int width, int height);

// Replaces a running single-leg transition by one leg from where it is now toward one end of that
// leg: `targetCamera` is the target workspace's camera in its own coordinates.
Transition replanTransition (const Transition& running, double nowMs, int width, int height,
                             const juce::String& targetId, const ViewState& targetCamera);
} // namespace kestrovane
