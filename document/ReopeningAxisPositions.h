#pragma once

#include "document/Document.h"

#include <span>
#include <utility>
#include <vector>

namespace kestrovane
{
/*  The axis positions that a copy of a node's children is written with, so that it reopens.

    The reader of a current file puts each attached child exactly on the point of its axis
    position and tests overlaps there. A child read from a version 1 file keeps its position as
    written, up to 1e-5 from that point, and was tested there: written with its own axis position,
    it could reopen overlapping a sibling that it only touched, or stood clear of.

    Where `children` (the records of the parent's children, in its order) would reopen
    overlapping, each attached child without a mirror whose position is no axis point is given
    the axis position whose point lies nearest its position. Pairs that rounding then leaves
    overlapping are moved apart along their axes, one of the two a few units in the last place at
    a time, each child one way only and never as far as 1e-5 from its position or out of the ball.
    Returns the index and axis position of each child that needs another one than its own:
    nothing when the children reopen clear of each other as they are, or when no such moves make
    them: where a sphere that may not move (a free one, a mirror) or the end of an axis holds a
    chain of touching ones, or where a position lies off its axis line, towards a sibling, by more
    than rounding.
*/
std::vector<std::pair<size_t, double>> reopeningAxisPositions (const Document::Node& parent,
                                                               std::span<const Document::Node* const> children);
} // namespace kestrovane
