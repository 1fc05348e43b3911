#pragma once

#include <juce_core/juce_core.h>

namespace kestrovane
{
// What is selected inside the entered workspace.
struct Selection
{
    // Stored as int; the file spells these "none", "inflexion", "axis", "edge".
    enum class Kind : int
    {
        none = 0,
        inflexion = 1,
        axis = 2,
        edge = 3
    };

    Kind kind = Kind::none;
    juce::String id; // empty with none

    friend bool operator== (const Selection&, const Selection&) = default;
};
} // namespace kestrovane
