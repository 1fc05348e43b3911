#pragma once

#include "document/Document.h"

#include <random>
#include <string>

namespace kestrovane::testing
{
/*  Kinds of version 1 files whose children touch or nearly touch, as older writers left them: each
    attached child at an integer axis step, its position that step's point off by rounding or by up
    to 1e-5 in any direction. The solvable kinds are built around axis positions, known to exist,
    that keep every child within 1e-5 of its position and stand clear of each other: a chain held
    at both ends by free spheres, a pair on two close axes, a mirror pair at opposite steps.
*/
enum class VersionOneFamily
{
    randomTree,
    nearTouchingPair,
    touchingChain,
    oppositeSteps,
    axisEndsAndBall,
    smallAngleAxes,
    offLineBesideFree,
    solvableChain,
    solvableCloseAxes,
    solvableMirrorPair,
};

constexpr VersionOneFamily versionOneFamilies[] = {
    VersionOneFamily::randomTree,         VersionOneFamily::nearTouchingPair, VersionOneFamily::touchingChain,
    VersionOneFamily::oppositeSteps,      VersionOneFamily::axisEndsAndBall,  VersionOneFamily::smallAngleAxes,
    VersionOneFamily::offLineBesideFree,  VersionOneFamily::solvableChain,    VersionOneFamily::solvableCloseAxes,
    VersionOneFamily::solvableMirrorPair,
};

const char* familyName (VersionOneFamily family);

struct VersionOneFile
{
    std::string text; // a version 1 file that the reader accepts
    // After loading, `mirrored` (a child of the root) gets a chiral mirror: `partner` linked to it
    // when given, otherwise a new one. Empty for none.
    juce::String mirrored, partner;
    bool hasCopy = false; // a copy that reopens is known to exist
};

// One file of the family, drawn from `random`.
VersionOneFile makeVersionOneFile (VersionOneFamily family, std::mt19937_64& random);
} // namespace kestrovane::testing
