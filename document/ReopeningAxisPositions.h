#pragma once

#include "document/AxisLookup.h"
#include "document/Document.h"

#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace kestrovane
{
/*  The axis positions that a copy of a node's children is written with, so that it reopens.

    The reader of a current file puts each attached child exactly on the point of its axis
    position and tests overlaps there. A child read from a version 1 file keeps its position as
    written, up to the reader's 1e-5 from that point, and was tested there: written with its own
    axis position, it could reopen overlapping a sibling that it only touched.

    `children` are the records of the parent's children, in its order. Where they would reopen
    clear of each other with their own axis positions, nothing changes. Otherwise the children
    that would reopen overlapping, with the siblings that stand near them, are given axis
    positions whose points lie less than 1e-5 from each one's position, inside the ball and clear
    of every sibling: a search of each child's room along its axis in both directions, a mirror
    pair moved together so that its axis positions stay exact negatives. Free children stay.
    Returns the index and axis position of each child that needs another one than its own; nothing
    when the search found no such positions (a chain of touching spheres held at both ends around a
    position that is no axis point; a position off its axis line, towards a sibling, by more than
    the room between them), or when `tries` ran out: each try places one child, and a save shares
    one count between its nodes so that no file makes it search for long.
*/
std::optional<std::vector<std::pair<size_t, double>>>
reopeningAxisPositions (const Document::Node& parent, std::span<const Document::Node* const> children, AxisLookup& axes,
                        long& tries);

// The tries a save starts with; each node whose children need other axis positions adds a few for each.
constexpr long reopeningTriesPerSave = 65536;
} // namespace kestrovane
