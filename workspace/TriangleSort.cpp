#include "workspace/TriangleSort.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <unordered_map>

namespace kestrovane
{
namespace
{
constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

// Orders floats as unsigned integers; both zeros map to one key so that they tie.
std::uint32_t orderedBits (float value)
{
    const auto bits = std::bit_cast<std::uint32_t> (value == 0.0f ? 0.0f : value);
    return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

std::uint32_t high (std::uint64_t key)
{
    return (std::uint32_t) (key >> 32);
}

std::uint32_t low (std::uint64_t key)
{
    return (std::uint32_t) key;
}
} // namespace

void TriangleSort::forget()
{
    previousKeys.clear();
    previousRunCounts.clear();
    previousBlocks.clear();
    previousOffsets.clear();
    previousCounts.clear();
}

double TriangleSort::depthOf (const std::vector<Part>& parts, std::uint32_t number) const
{
    const auto p = (size_t) (std::upper_bound (offsets.begin(), offsets.end(), number) - offsets.begin()) - 1;
    return parts[p].data->depths[parts[p].first + (number - offsets[p])];
}

void TriangleSort::sortFresh (const std::vector<Part>& parts)
{
    // The runs of the parts not kept, keyed by float depth above their index here.
    fresh.clear();
    runDepths.clear();
    runFirsts.clear();
    runCounts.clear();
    for (size_t p = 0; p < parts.size(); ++p)
    {
        if (partKept[p] != 0)
            continue;
        const auto& part = parts[p];
        const auto* depths = part.data->depths.data() + part.first;
        for (std::uint32_t local = 0; local < part.count; ++local)
        {
            const auto depth = depths[local];
            if (local > 0 && depth == runDepths.back())
            {
                ++runCounts.back();
                continue;
            }
            fresh.push_back ((std::uint64_t) orderedBits ((float) depth) << 32 | (std::uint64_t) fresh.size());
            runDepths.push_back (depth);
            runFirsts.push_back (offsets[p] + local);
            runCounts.push_back (1);
        }
    }

    // Least significant digit first over the float bits, a byte a pass: each pass is stable and the indices
    // start in emission order, so equal keys keep it. A byte all keys share is skipped.
    const auto count = fresh.size();
    freshSwap.resize (count);
    histogram.assign (4 * 257, 0);
    for (const auto key : fresh)
        for (int d = 0; d < 4; ++d)
            ++histogram[(size_t) d * 257 + ((key >> (32 + 8 * d)) & 0xff) + 1];
    for (int d = 0; d < 4 && count > 0; ++d)
    {
        const auto shift = 32 + 8 * d;
        auto* c = histogram.data() + d * 257;
        if (c[((fresh.front() >> shift) & 0xff) + 1] == count)
            continue;
        for (size_t i = 1; i < 257; ++i)
            c[i] += c[i - 1];
        for (const auto key : fresh)
            freshSwap[c[(key >> shift) & 0xff]++] = key;
        fresh.swap (freshSwap);
    }

    // Rounding to float is monotonic, so only keys that share a float can still be out of order: each such
    // stretch is put in exact order, stably.
    const auto exactBefore = [this] (std::uint64_t a, std::uint64_t b) {
        return runDepths[low (a)] < runDepths[low (b)];
    };
    for (size_t start = 0; start < count;)
    {
        auto end = start + 1;
        while (end < count && high (fresh[end]) == high (fresh[start]))
            ++end;
        if (end - start > 1)
        {
            const auto first = fresh.begin() + (std::ptrdiff_t) start, last = fresh.begin() + (std::ptrdiff_t) end;
            if (!std::is_sorted (first, last, exactBefore))
                std::stable_sort (first, last, exactBefore);
        }
        start = end;
    }
}

void TriangleSort::sort (const std::vector<Part>& parts, TriangleOrder& order)
{
    const auto partCount = parts.size();
    offsets.resize (partCount);
    std::uint32_t total = 0;
    for (size_t p = 0; p < partCount; ++p)
    {
        offsets[p] = total;
        total += parts[p].count;
    }

    // Blocks of the last sort that are here again, in the order they had there.
    partKept.assign (partCount, 0);
    partOfPrevious.assign (previousBlocks.size(), none);
    keptParts = 0;
    if (!previousKeys.empty())
    {
        std::unordered_map<const MeshBlock*, std::uint32_t> partOf;
        partOf.reserve (partCount);
        for (std::uint32_t p = 0; p < partCount; ++p)
            if (parts[p].block != nullptr)
                partOf.emplace (parts[p].data, p);
        auto last = -1ll;
        for (size_t q = 0; q < previousBlocks.size(); ++q)
            if (previousBlocks[q] != nullptr)
                if (const auto found = partOf.find (previousBlocks[q].get()); found != partOf.end())
                {
                    // Blocks that came back in another order than they had are sorted afresh.
                    if ((long long) found->second <= last || parts[found->second].count != previousCounts[q])
                    {
                        std::fill (partOfPrevious.begin(), partOfPrevious.end(), none);
                        std::fill (partKept.begin(), partKept.end(), 0);
                        keptParts = 0;
                        break;
                    }
                    last = found->second;
                    partOfPrevious[q] = found->second;
                    partKept[found->second] = 1;
                    ++keptParts;
                }
    }

    sortFresh (parts);
    // The fresh runs as the merged list holds them: float bits above the first triangle's number.
    mergedCounts.clear();
    merged.clear();
    merged.reserve (fresh.size() + previousKeys.size());
    mergedCounts.reserve (merged.capacity());
    auto next = fresh.begin();
    const auto freshKey = [&] { return (*next & 0xffffffff00000000ull) | runFirsts[low (*next)]; };
    const auto takeFresh = [&] {
        merged.push_back (freshKey());
        mergedCounts.push_back (runCounts[low (*next)]);
        ++next;
    };
    if (keptParts > 0)
    {
        // Old numbers to new ones, or none for triangles of blocks that are gone.
        remap.resize (previousOffsets.empty() ? 0 : previousOffsets.back() + previousCounts.back());
        for (size_t q = 0; q < previousBlocks.size(); ++q)
        {
            auto* target = remap.data() + previousOffsets[q];
            if (const auto p = partOfPrevious[q]; p != none)
                for (std::uint32_t i = 0; i < previousCounts[q]; ++i)
                    target[i] = offsets[p] + i;
            else
                std::fill (target, target + previousCounts[q], none);
        }
        // Runs with equal float keys are told apart by their exact depths, then by the triangle numbers.
        const auto before = [&] (std::uint64_t a, std::uint64_t b) {
            if (high (a) != high (b))
                return high (a) < high (b);
            const auto da = depthOf (parts, low (a)), db = depthOf (parts, low (b));
            return da < db || (da == db && low (a) < low (b));
        };
        for (size_t i = 0; i < previousKeys.size(); ++i)
        {
            const auto first = remap[low (previousKeys[i])];
            if (first == none)
                continue;
            const auto kept = (previousKeys[i] & 0xffffffff00000000ull) | first;
            while (next != fresh.end() && before (freshKey(), kept))
                takeFresh();
            merged.push_back (kept);
            mergedCounts.push_back (previousRunCounts[i]);
        }
    }
    while (next != fresh.end())
        takeFresh();

    order.resize (total);
    auto* out = order.data();
    for (size_t i = 0; i < merged.size(); ++i)
        for (std::uint32_t n = low (merged[i]), end = n + mergedCounts[i]; n < end; ++n)
            *out++ = n;
    jassert (out == order.data() + order.size());

    previousKeys.swap (merged);
    previousRunCounts.swap (mergedCounts);
    previousBlocks.resize (partCount);
    previousOffsets.resize (partCount);
    previousCounts.resize (partCount);
    for (size_t p = 0; p < partCount; ++p)
    {
        previousBlocks[p] = parts[p].block;
        previousOffsets[p] = offsets[p];
        previousCounts[p] = parts[p].count;
    }
}
} // namespace kestrovane
