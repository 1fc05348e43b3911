#include "workspace/TriangleSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace kestrovane
{
namespace
{
// A block whose triangles have these depth keys (no vertices: the sort reads only the keys).
std::shared_ptr<const MeshBlock> blockOf (std::vector<double> depths)
{
    auto block = std::make_shared<MeshBlock>();
    block->depths = std::move (depths);
    return block;
}

// Keys drawn from a few values, some equal, some apart by less than a float can tell, in runs and alone.
std::vector<double> randomDepths (juce::Random& random, int count)
{
    static const double values[] = { -3.5, -1.0, 0.0, -0.0, 1.0, 1.0 + 1e-12, 1.0 - 1e-12, 2.25, 7.0 };
    std::vector<double> depths;
    while ((int) depths.size() < count)
    {
        const auto value = random.nextBool() ? values[(size_t) random.nextInt (9)] : random.nextDouble() * 8.0 - 4.0;
        for (int run = 1 + random.nextInt (6); run > 0 && (int) depths.size() < count; --run)
            depths.push_back (value);
    }
    return depths;
}

// What one stable sort of every triangle by its key gives.
std::vector<std::uint32_t> referenceOrder (const std::vector<TriangleSort::Part>& parts)
{
    std::vector<double> depths;
    for (const auto& part : parts)
        for (auto i = part.first; i < part.first + part.count; ++i)
            depths.push_back (part.data->depths[i]);
    std::vector<std::uint32_t> order (depths.size());
    std::iota (order.begin(), order.end(), 0u);
    std::stable_sort (order.begin(), order.end(), [&] (auto a, auto b) { return depths[a] < depths[b]; });
    return order;
}

TriangleSort::Part partOf (const std::shared_ptr<const MeshBlock>& block, bool loose = false)
{
    return { loose ? nullptr : block, block.get(), 0, (std::uint32_t) block->getTriangleCount() };
}

// Whole sorts, and sorts that keep some blocks of the one before: always the order of one stable sort.
TEST (TriangleSort, KeptBlocksAndRunsGiveTheOrderOfOneStableSort)
{
    juce::Random random (3);
    std::vector<std::shared_ptr<const MeshBlock>> blocks;
    for (int i = 0; i < 12; ++i)
        blocks.push_back (blockOf (randomDepths (random, 1 + random.nextInt (40))));
    const auto loose = blockOf (randomDepths (random, 30));

    struct Case
    {
        const char* what;
        std::vector<int> blocks; // indices into blocks; -1 is the loose run
        size_t kept; // parts the sort may take over from the one before
    };
    const Case cases[] = {
        { "first", { 0, 1, 2, 3, -1, 4, 5, 6, 7 }, 0 },
        { "the same again", { 0, 1, 2, 3, -1, 4, 5, 6, 7 }, 8 },
        { "one gone, one new", { 0, 1, 3, -1, 4, 8, 5, 6, 7 }, 7 },
        { "new ones first and last", { 9, 0, 1, 3, 4, 8, 5, 6, 7, 10 }, 8 },
        { "two swapped", { 9, 0, 3, 1, 4, 8, 5, 6, 7, 10 }, 0 },
        { "most gone", { 11, 6, -1 }, 1 },
    };
    TriangleSort sort;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<TriangleSort::Part> parts;
        for (const auto i : c.blocks)
            parts.push_back (i < 0 ? partOf (loose, true) : partOf (blocks[(size_t) i]));
        TriangleOrder order;
        sort.sort (parts, order);
        EXPECT_EQ (std::vector<std::uint32_t> (order.begin(), order.end()), referenceOrder (parts));
        EXPECT_EQ (sort.getKeptParts(), c.kept);
    }

    sort.forget();
    std::vector<TriangleSort::Part> parts { partOf (blocks[0]), partOf (blocks[1]) };
    TriangleOrder order;
    sort.sort (parts, order);
    EXPECT_EQ (sort.getKeptParts(), 0u) << "forgotten";
    EXPECT_EQ (std::vector<std::uint32_t> (order.begin(), order.end()), referenceOrder (parts));
}
} // namespace
} // namespace kestrovane
