#pragma once

#include "document/Document.h"

#include <vector>

namespace kestrovane
{
// One child sphere as it would stand after an edit.
struct ChildSphere
{
    juce::String id; // the existing child it replaces, or empty for a new sphere
    Vec3 centre; // in the parent's inner frame
    double radius = 0.0;
};

// Value ranges; each also requires a finite value.
bool isValidRadius (double radius);
bool isValidGamut (double gamut);
bool isValidWarp (double warp);
bool isValidBias (double bias);

// The sphere lies inside an inner ball (radius 12, with a few units in the last place of slack).
bool fitsInWorkspace (const Vec3& centre, double radius);
// Strict: touching spheres do not overlap.
bool spheresOverlap (const Vec3& centre1, double radius1, const Vec3& centre2, double radius2);
// A unit direction from any finite vector longer than 1e-10, without overflow for huge components.
bool normalizeDirection (const Vec3& vector, Vec3& out);
// For unit vectors: parallel or antiparallel within about 1e-5 radians.
bool areParallel (const Vec3& a, const Vec3& b);

// The changed spheres fit against each other and against the parent's untouched children.
bool childrenFitTogether (const Document::Node& parent, const Document::NodeMap& nodes,
                          const std::vector<ChildSphere>& spheres);
} // namespace kestrovane
