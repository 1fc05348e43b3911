#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace kestrovane::testing
{
// What juce::JSON::parse itself reads from text, with only the members named in names kept in each object,
// or nothing when it refuses the text. Only for text that orv::isWithinJsonParserLimits accepts.
std::optional<juce::var> juceReading (const juce::String& text, const juce::StringArray& names);

// Whether two values are the same down to their types (int, 64-bit int and double apart, a NaN the same as a
// NaN, the sign of a zero counted): arrays element by element, objects member by member in any order.
bool sameValue (const juce::var& a, const juce::var& b);
} // namespace kestrovane::testing
