#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace kestrovane
{
/*  An ordered map from id to value whose copies share storage until one of them changes.

    Undo keeps a copy of the whole tree per step; with plain maps a large document times 128
    steps costs gigabytes. Here entries live in sorted chunks behind shared pointers and every
    value sits behind a shared pointer of its own, so a copy costs one pointer per chunk and a
    change copies only the chunk and the value it touches.

    Iteration is in id order (juce::String's operator<). Pointers from find() stay valid until
    the entry is erased or replaced. A pointer from edit() may only be written before the map is
    next copied or its stamp next read: a copy shares that value again, and a stamp taken since
    would not tell the write. Single-threaded, like the document.
*/
template <typename Value> class SharedMap
{
public:
    SharedMap() = default;
    SharedMap (const SharedMap&) = default;
    SharedMap& operator= (const SharedMap&) = default;
    // The map moved from is left empty, with a stamp of its own.
    SharedMap (SharedMap&& other) noexcept
        : chunks (std::move (other.chunks))
        , count (std::exchange (other.count, 0))
        , contentStamp (std::exchange (other.contentStamp, newStamp()))
    {}
    SharedMap& operator= (SharedMap&& other) noexcept
    {
        chunks = std::move (other.chunks);
        other.chunks.clear();
        count = std::exchange (other.count, 0);
        contentStamp = std::exchange (other.contentStamp, newStamp());
        return *this;
    }

    // Names this content: maps with equal stamps hold the same entries. Every change takes a new
    // stamp, and copies keep it, so what was worked out for one stamp holds for the other maps.
    std::uint64_t stamp() const noexcept { return contentStamp; }

    // A map of values already in strictly increasing id order, built in one pass; idOf gives a
    // value's id. (Inserting them one by one searches the chunks for every value.) The values
    // are taken over as they are, each already behind its own pointer.
    template <typename IdOf> static SharedMap fromSorted (std::vector<std::shared_ptr<Value>>&& values, IdOf idOf)
    {
        SharedMap map;
        map.chunks.reserve ((values.size() + chunkSize - 1) / chunkSize);
        for (size_t first = 0; first < values.size(); first += chunkSize)
        {
            auto chunk = std::make_shared<Chunk>();
            const auto last = std::min (values.size(), first + chunkSize);
            chunk->entries.reserve (last - first);
            for (auto i = first; i < last; ++i)
            {
                auto id = idOf (*values[i]);
                jassert (i == 0 || (i == first ? map.chunks.back()->entries.back().id : chunk->entries.back().id) < id);
                chunk->entries.push_back ({ std::move (id), std::move (values[i]) });
            }
            map.chunks.push_back (std::move (chunk));
        }
        map.count = values.size();
        map.contentStamp = newStamp();
        values.clear();
        return map;
    }

    size_t size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    void clear() { chunks.clear(), count = 0, contentStamp = newStamp(); }

    const Value* find (const juce::String& id) const
    {
        const auto [chunk, index] = locate (id);
        return index >= 0 ? chunks[(size_t) chunk]->entries[(size_t) index].value.get() : nullptr;
    }

    bool contains (const juce::String& id) const { return find (id) != nullptr; }

    // The value with that id, which must exist.
    const Value& at (const juce::String& id) const
    {
        const auto* value = find (id);
        jassert (value != nullptr);
        return *value;
    }

    // A writable value, unshared first if another copy of the map holds it; null if missing.
    Value* edit (const juce::String& id)
    {
        const auto [chunk, index] = locate (id);
        if (index < 0)
            return nullptr;
        contentStamp = newStamp();
        auto& entry = ownChunk ((size_t) chunk).entries[(size_t) index];
        if (entry.value.use_count() > 1)
            entry.value = std::make_shared<Value> (*entry.value);
        return entry.value.get();
    }

    // Inserts, or replaces the value with the same id. The id may refer into the value.
    template <typename V = Value> void insert (const juce::String& idToInsert, V&& value)
    {
        const auto id = idToInsert; // copied before the value is moved from
        auto shared = std::make_shared<Value> (std::forward<V> (value));
        contentStamp = newStamp();
        if (chunks.empty())
        {
            chunks.push_back (std::make_shared<Chunk>());
            chunks.back()->entries.push_back ({ id, std::move (shared) });
            count = 1;
            return;
        }

        const auto chunkIndex = chunkFor (id);
        auto& entries = ownChunk (chunkIndex).entries;
        auto it = std::lower_bound (entries.begin(), entries.end(), id,
                                    [] (const Entry& e, const juce::String& key) { return e.id < key; });
        if (it != entries.end() && it->id == id)
        {
            it->value = std::move (shared);
            return;
        }
        entries.insert (it, { id, std::move (shared) });
        ++count;

        if (entries.size() > 2 * chunkSize)
        {
            auto upper = std::make_shared<Chunk>();
            upper->entries.assign (std::make_move_iterator (entries.begin() + (std::ptrdiff_t) chunkSize),
                                   std::make_move_iterator (entries.end()));
            entries.resize (chunkSize);
            chunks.insert (chunks.begin() + (std::ptrdiff_t) chunkIndex + 1, std::move (upper));
        }
    }

    bool erase (const juce::String& id)
    {
        const auto [chunk, index] = locate (id);
        if (index < 0)
            return false;
        contentStamp = newStamp();
        auto& entries = ownChunk ((size_t) chunk).entries;
        entries.erase (entries.begin() + index);
        if (entries.empty())
            chunks.erase (chunks.begin() + chunk);
        --count;
        return true;
    }

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Value;
        using difference_type = std::ptrdiff_t;
        using pointer = const Value*;
        using reference = const Value&;

        const_iterator() = default;
        reference operator*() const { return *map->chunks[chunk]->entries[index].value; }
        pointer operator->() const { return map->chunks[chunk]->entries[index].value.get(); }
        const juce::String& id() const { return map->chunks[chunk]->entries[index].id; }

        const_iterator& operator++()
        {
            if (++index == map->chunks[chunk]->entries.size())
                ++chunk, index = 0;
            return *this;
        }
        const_iterator operator++ (int)
        {
            auto old = *this;
            ++*this;
            return old;
        }
        friend bool operator== (const const_iterator& a, const const_iterator& b)
        {
            return a.chunk == b.chunk && a.index == b.index;
        }

    private:
        friend class SharedMap;
        const_iterator (const SharedMap* m, size_t c, size_t i)
            : map (m)
            , chunk (c)
            , index (i)
        {}
        const SharedMap* map = nullptr;
        size_t chunk = 0, index = 0;
    };

    const_iterator begin() const { return { this, 0, 0 }; }
    const_iterator end() const { return { this, chunks.size(), 0 }; }

    // Deep comparison: same ids with equal values, in the same order.
    friend bool operator== (const SharedMap& a, const SharedMap& b)
    {
        if (a.count != b.count)
            return false;
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
            if (i.id() != j.id() || !(*i == *j))
                return false;
        return true;
    }

    // Whether the two maps hold this id's value in the same storage (for tests and measurements).
    bool sharesValueWith (const SharedMap& other, const juce::String& id) const
    {
        const auto* mine = find (id);
        return mine != nullptr && mine == other.find (id);
    }

private:
    static constexpr size_t chunkSize = 32;

    static std::uint64_t newStamp() noexcept
    {
        static std::atomic<std::uint64_t> last { 0 };
        return ++last;
    }

    struct Entry
    {
        juce::String id;
        std::shared_ptr<Value> value;
    };
    struct Chunk
    {
        std::vector<Entry> entries; // sorted, never empty inside a map
    };

    // The chunk that holds the id or would receive it: the first whose last id is not below it.
    size_t chunkFor (const juce::String& id) const
    {
        auto it = std::lower_bound (chunks.begin(), chunks.end(), id, [] (const auto& chunk, const juce::String& key) {
            return chunk->entries.back().id < key;
        });
        return it == chunks.end() ? chunks.size() - 1 : (size_t) (it - chunks.begin());
    }

    std::pair<std::ptrdiff_t, std::ptrdiff_t> locate (const juce::String& id) const
    {
        if (chunks.empty())
            return { 0, -1 };
        const auto chunk = chunkFor (id);
        const auto& entries = chunks[chunk]->entries;
        auto it = std::lower_bound (entries.begin(), entries.end(), id,
                                    [] (const Entry& e, const juce::String& key) { return e.id < key; });
        if (it == entries.end() || it->id != id)
            return { (std::ptrdiff_t) chunk, -1 };
        return { (std::ptrdiff_t) chunk, it - entries.begin() };
    }

    Chunk& ownChunk (size_t index)
    {
        if (chunks[index].use_count() > 1)
            chunks[index] = std::make_shared<Chunk> (*chunks[index]);
        return *chunks[index];
    }

    std::vector<std::shared_ptr<Chunk>> chunks;
    size_t count = 0;
    std::uint64_t contentStamp = 0; // 0: the empty map as made
};
} // namespace kestrovane
