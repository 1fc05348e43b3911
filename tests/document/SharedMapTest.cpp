/*
 * Tests a map whose copies share their values until one of them is written. Random operations are
 * mirrored in a std::map to settle order, lookup and return values; other tests copy a map, change
 * one side and check that the other keeps its content. Equality looks at content and not at
 * sharing or insertion order, while stamps follow copies, changes and moves.
 */
#include "document/SharedMap.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>

namespace kestrovane
{
namespace
{
struct Box
{
    int value = 0;
    bool operator== (const Box&) const = default;
};

juce::String keyFor (int i)
{
    // The product is unsigned and wraps, and the odd multiplier keeps different inputs different.
    // The keys come out scattered: 1 gives 9e3779b1 and 2 gives 3c6ef362, so ascending numbers are
    // not inserted in sorted order.
    return juce::String::toHexString (i * 2654435761u);
}

// Drives the map and a std::map side by side through random inserts, replacements and erases.
TEST (SharedMap, BehavesAsAnOrderedMap)
{
    // A fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937 random (7);
    SharedMap<Box> map;
    std::map<juce::String, int> reference;
    for (int step = 0; step < 20000; ++step)
    {
        // With 20000 steps over 3000 keys, many inserts hit a present key and replace its value,
        // and erases meet both present and absent keys.
        const auto key = keyFor ((int) (random() % 3000));
        switch (random() % 3)
        {
            case 0:
            case 1:
                map.insert (key, { step });
                reference[key] = step;
                break;
            default:
                EXPECT_EQ (map.erase (key), reference.erase (key) == 1);
                break;
        }
    }
    // Must stop the test on a mismatch, because the loop below advances the iterator once per
    // reference entry and could run past the end.
    ASSERT_EQ (map.size(), reference.size());
    auto it = map.begin();
    for (const auto& [key, value] : reference)
    {
        ASSERT_EQ (it.id(), key);
        EXPECT_EQ (it->value, value);
        EXPECT_EQ (map.find (key)->value, value);
        ++it;
    }
    EXPECT_TRUE (it == map.end());
    EXPECT_EQ (map.find ("not there"), nullptr);
}

TEST (SharedMap, CopiesShareUntilOneIsWritten)
{
    SharedMap<Box> original;
    for (int i = 0; i < 500; ++i)
        original.insert (keyFor (i), { i });

    auto copy = original;
    const auto edited = keyFor (42), untouched = keyFor (43);
    // Asking for write access is what separates this entry from the original; its neighbours
    // remain shared.
    copy.edit (edited)->value = -1;

    EXPECT_EQ (original.find (edited)->value, 42);
    EXPECT_EQ (copy.find (edited)->value, -1);
    EXPECT_FALSE (copy.sharesValueWith (original, edited));
    EXPECT_TRUE (copy.sharesValueWith (original, untouched));

    // Writing the same entry again writes in place: the copy owns it now.
    auto* first = copy.edit (edited);
    EXPECT_EQ (copy.edit (edited), first);

    copy.insert (keyFor (1000), { 1000 });
    copy.erase (keyFor (7));
    EXPECT_EQ (original.size(), 500u);
    EXPECT_NE (original.find (keyFor (7)), nullptr);
    EXPECT_EQ (original.find (keyFor (1000)), nullptr);
    EXPECT_FALSE (original == copy);
}

TEST (SharedMap, EqualityIsDeep)
{
    SharedMap<Box> a, b;
    for (int i = 0; i < 100; ++i)
        a.insert (keyFor (i), { i });
    // Inserting in reverse shows that the order of construction does not affect equality.
    for (int i = 99; i >= 0; --i)
        b.insert (keyFor (i), { i });
    EXPECT_TRUE (a == b);
    b.edit (keyFor (5))->value = 6;
    EXPECT_FALSE (a == b);
    // The entry was written twice and is no longer the same object history as at first, yet equal
    // values make the maps equal again.
    b.edit (keyFor (5))->value = 5;
    EXPECT_TRUE (a == b);
    b.erase (keyFor (0));
    EXPECT_FALSE (a == b);
}

TEST (SharedMap, ErasingEverythingLeavesAnEmptyMap)
{
    SharedMap<Box> map;
    for (int i = 0; i < 200; ++i)
        map.insert (keyFor (i), { i });
    for (int i = 0; i < 200; ++i)
        EXPECT_TRUE (map.erase (keyFor (i)));
    EXPECT_TRUE (map.empty());
    EXPECT_TRUE (map.begin() == map.end());
    // An emptied map must still accept entries.
    map.insert ("x", { 1 });
    EXPECT_EQ (map.at ("x").value, 1);
}
} // namespace

// A stamp names a content: copies keep it, every change takes a new one, and a map moved from is
// left empty with a stamp of its own.
TEST (SharedMap, StampsFollowTheContent)
{
    SharedMap<Box> map;
    map.insert ("a", { 1 });
    map.insert ("b", { 2 });
    const auto copy = map;
    EXPECT_EQ (copy.stamp(), map.stamp());

    struct Case
    {
        const char* change;
        std::function<void (SharedMap<Box>&)> apply;
    };
    const Case cases[] = {
        { "insert", [] (SharedMap<Box>& m) { m.insert ("c", { 3 }); } },
        { "replace", [] (SharedMap<Box>& m) { m.insert ("a", { 4 }); } },
        { "edit", [] (SharedMap<Box>& m) { m.edit ("b")->value = 5; } },
        { "erase", [] (SharedMap<Box>& m) { m.erase ("a"); } },
        { "clear", [] (SharedMap<Box>& m) { m.clear(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.change);
        // Each case starts from a fresh copy, so the entries a and b are present whatever the
        // previous case removed.
        auto changed = copy;
        c.apply (changed);
        EXPECT_NE (changed.stamp(), copy.stamp());
        EXPECT_EQ (map.stamp(), copy.stamp());
    }

    // Moving from a second copy keeps map intact as the reference: the target must carry its
    // stamp, and the emptied source must not.
    auto moved = map;
    const auto target = std::move (moved);
    EXPECT_EQ (target.stamp(), map.stamp());
    EXPECT_TRUE (moved.empty()); // NOLINT: the moved-from state is what is tested
    EXPECT_EQ (moved.size(), 0u);
    EXPECT_NE (moved.stamp(), map.stamp());
}
} // namespace kestrovane
