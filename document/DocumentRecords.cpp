/*
 * Turns an axis's gamut, warp and bias into distances and back, and supplies style checks, fresh
 * ids and lookups inside a node. The axis methods all go through spanOf, which works out the
 * centre and both spans on each call, so they agree with one another after any field changes.
 */
#include "document/Document.h"

#include <algorithm>

namespace kestrovane
{
bool isValidStyle (int style)
{
    // The cast turns a negative style into a huge value, so one comparison accepts just 0, 1 and
    // 2.
    return (unsigned) style < 3u;
}

juce::String makeUniqueId (std::set<juce::String>& used)
{
    for (;;)
    {
        auto id = juce::Uuid().toString();
        // The insert both tests and claims the id, so a later call with the same set cannot return
        // it again.
        if (used.insert (id).second)
            return id;
    }
}

bool Document::Properties::operator== (const Properties& other) const
{
    return name == other.name && description == other.description && colour == other.colour && style == other.style;
}

namespace
{
struct Span
{
    double centre, positive, negative;
};

Span spanOf (const Document::Axis& axis)
{
    const auto g = axis.gamut * axisHalfLength;
    const auto positiveReach = (1.0 + std::min (axis.warp, 0.0)) * g;
    const auto negativeReach = (1.0 - std::max (axis.warp, 0.0)) * g;
    const auto rawCentre = axis.bias * axisHalfLength * axis.gamut;
    // The upper bound is tested first.
    const auto centre = rawCentre > positiveReach    ? positiveReach
                        : rawCentre < -negativeReach ? -negativeReach
                                                     : rawCentre;
    // In units of axisHalfLength, gamut 1, warp 0.5 and bias -0.8 give reaches of 1 and 0.5; the
    // centre is clamped from -0.8 to -0.5, and the spans are 1.5 and 0.
    return { centre, positiveReach - centre, negativeReach + centre };
}
} // namespace

double Document::Axis::getCentre() const
{
    return spanOf (*this).centre;
}

double Document::Axis::getPositiveSpan() const
{
    return spanOf (*this).positive;
}

double Document::Axis::getNegativeSpan() const
{
    return spanOf (*this).negative;
}

Vec3 Document::Axis::pointAt (double axisPosition) const
{
    const auto span = spanOf (*this);
    // Positions 1 and -1 land on the two ends, each side scaled by its own span; values beyond
    // them are not clamped.
    return direction * (span.centre + axisPosition * (axisPosition >= 0.0 ? span.positive : span.negative));
}

double Document::Axis::positionOf (double distance) const
{
    const auto span = spanOf (*this);
    const auto x = distance - span.centre;
    const auto length = x >= 0.0 ? span.positive : span.negative;
    // A centre clamped onto an end leaves that side no length to divide by.
    if (!(length > 1e-12))
        return 0.0;
    return std::clamp (x / length, -1.0, 1.0);
}

const Document::Axis* Document::Node::findAxis (const juce::String& axisId) const
{
    for (const auto& axis : axes)
        if (axis.id == axisId)
            return &axis;
    return nullptr;
}

Document::Axis* Document::Node::findAxis (const juce::String& axisId)
{
    return const_cast<Axis*> (std::as_const (*this).findAxis (axisId));
}

const Document::Edge* Document::Node::findEdge (const juce::String& edgeId) const
{
    for (const auto& edge : edges)
        if (edge.id == edgeId)
            return &edge;
    return nullptr;
}

Document::Edge* Document::Node::findEdge (const juce::String& edgeId)
{
    return const_cast<Edge*> (std::as_const (*this).findEdge (edgeId));
}

bool Document::Node::hasChild (const juce::String& childId) const
{
    return std::find (children.begin(), children.end(), childId) != children.end();
}
} // namespace kestrovane
