#pragma once

#include "document/SeededHash.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

namespace kestrovane
{
/*  A set of ids, as byte strings, each numbered in the order it was added; open-addressed in one
    array. The standard library's tables allocate every entry apart, so that each lookup in a
    table of a large document's ids is a chain of cache misses; here a lookup reads one slot and,
    when the slot's hash matches, the id itself. Keyed with the process's secret hash, so that a
    crafted file cannot choose ids that share slots. Holds views: the bytes must outlive the table.
    Single-threaded.
*/
class IdTable
{
public:
    static constexpr size_t none = std::numeric_limits<size_t>::max();

    // Sized for `expected` ids without growing.
    explicit IdTable (size_t expected = 0) { resize (expected); }

    // Room for `expected` ids without growing.
    void reserve (size_t expected) { resize (expected); }

    // Adds the id unless it is in the table already; whether it was added.
    bool insert (std::string_view id)
    {
        if (2 * (keys.size() + 1) > slotCount)
            resize (keys.size() + 1);
        const auto hash = hashBytes (id);
        for (auto slot = (size_t) hash & mask();; slot = (slot + 1) & mask())
        {
            if (slots[slot] == 0)
            {
                slots[slot] = entry (hash, keys.size());
                keys.push_back (id);
                return true;
            }
            if (matches (slots[slot], hash, id))
                return false;
        }
    }

    // The number of the id, counted from 0 in the order of adding, or `none`.
    size_t indexOf (std::string_view id) const
    {
        const auto hash = hashBytes (id);
        for (auto slot = (size_t) hash & mask();; slot = (slot + 1) & mask())
        {
            if (slots[slot] == 0)
                return none;
            if (matches (slots[slot], hash, id))
                return (size_t) (slots[slot] & 0xffffffffu) - 1;
        }
    }

    size_t size() const { return keys.size(); }

private:
    // A slot holds the hash's upper half and the number plus one; zero is empty.
    static std::uint64_t entry (std::uint64_t hash, size_t index)
    {
        return (hash & ~(std::uint64_t) 0xffffffffu) | (std::uint64_t) (index + 1);
    }

    bool matches (std::uint64_t slot, std::uint64_t hash, std::string_view id) const
    {
        return (slot >> 32) == (hash >> 32) && keys[(size_t) (slot & 0xffffffffu) - 1] == id;
    }

    size_t mask() const { return slotCount - 1; }

    // At most half full, so that a search for an id not there stops soon.
    void resize (size_t count)
    {
        size_t capacity = 16;
        while (capacity < 2 * count)
            capacity *= 2;
        if (capacity <= slotCount)
            return;
        // Zeroed by calloc, which takes fresh pages as they come: a table sized for many ids and
        // given few costs only the pages it uses.
        slots.reset (static_cast<std::uint64_t*> (std::calloc (capacity, sizeof (std::uint64_t))));
        if (slots == nullptr)
            throw std::bad_alloc();
        slotCount = capacity;
        keys.reserve (capacity / 2);
        for (size_t i = 0; i < keys.size(); ++i)
        {
            const auto hash = hashBytes (keys[i]);
            auto slot = (size_t) hash & mask();
            while (slots[slot] != 0)
                slot = (slot + 1) & mask();
            slots[slot] = entry (hash, i);
        }
    }

    struct Free
    {
        void operator() (void* memory) const { std::free (memory); }
    };

    std::unique_ptr<std::uint64_t[], Free> slots;
    size_t slotCount = 0;
    std::vector<std::string_view> keys;
};
} // namespace kestrovane
