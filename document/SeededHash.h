#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string_view>

namespace kestrovane
{
/*  Hashes for the tables keyed by what a file holds: ids and grid cells. Both are keyed with a
    secret drawn at random once per process, so a crafted file cannot know which of its keys would
    share a bucket and turn each lookup into a scan of all the others. Thread-safe.
*/

// SipHash-1-3 of the bytes.
std::uint64_t hashBytes (std::string_view bytes) noexcept;
// A keyed mix of an integer key: every bit of the key reaches every bit of the result.
std::uint64_t hashKey (std::uint64_t key) noexcept;

// The table functors are not noexcept on purpose: libstdc++ then keeps each key's hash beside it,
// instead of hashing keys again whenever a lookup walks a bucket.
struct BytesHash
{
    size_t operator() (std::string_view bytes) const { return (size_t) hashBytes (bytes); }
};

struct KeyHash
{
    size_t operator() (std::uint64_t key) const { return (size_t) hashKey (key); }
};

// Of a juce::String's UTF-8 text.
struct IdHash
{
    size_t operator() (const juce::String& id) const
    {
        return (size_t) hashBytes ({ id.toRawUTF8(), id.getNumBytesAsUTF8() });
    }
};
} // namespace kestrovane
