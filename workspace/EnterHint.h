#pragma once

#include "workspace/Camera.h"
#include "workspace/ChildNodes.h"

namespace kestrovane
{
/*  The child the enter hint opens on: among the children at least 0.6 px in radius whose disc reaches
    the viewport and which the view ray hits first at the viewport point nearest their centre (they are
    not covered there), the one whose centre is nearest the viewport centre; the earlier child wins ties.
    Empty when no child qualifies.

    Candidates are tried nearest first and the first uncovered one is taken; whether one is covered is
    asked only of the children whose disc reaches that point, found through a grid over the viewport,
    so a workspace of many children costs about n log n rather than n squared.
*/
juce::String chooseEnterHintChild (const Document& document, const Document::Node& workspace,
                                   const Projection& projection, const ChildNodes::List* children = nullptr);
} // namespace kestrovane
