/*
 * Checks that BulkMemory hands out aligned blocks that do not overlap, reuses what was released
 * and can be called from several threads at once. A caller passes the size again on release, so
 * each test keeps it beside the pointer.
 */
#include "workspace/BulkMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace kestrovane
{
namespace
{
// Sizes below, at and above the piece and slab sizes, each filled whole and read back.
TEST (BulkMemory, EveryRequestHoldsItsBytesApartFromTheOthers)
{
    const std::size_t sizes[] = { 1,
                                  1000,
                                  BulkMemory::pieceBytes - 1,
                                  BulkMemory::pieceBytes,
                                  BulkMemory::pieceBytes + 1,
                                  200'000,
                                  BulkMemory::slabBytes - 1,
                                  BulkMemory::slabBytes,
                                  BulkMemory::slabBytes + 1,
                                  9'000'000 };
    std::vector<std::pair<unsigned char*, std::size_t>> held;
    // Nothing is released between rounds, so all 30 blocks are held together and any overlap has a
    // chance to show.
    for (int round = 0; round < 3; ++round)
        for (const auto size : sizes)
        {
            auto* memory = static_cast<unsigned char*> (BulkMemory::allocate (size));
            ASSERT_NE (memory, nullptr);
            EXPECT_EQ (reinterpret_cast<std::uintptr_t> (memory) % alignof (std::max_align_t), 0u) << size;
            // The fill value is the block's index, 0 to 29, so no two blocks share one.
            std::memset (memory, (int) (held.size() % 251), size);
            held.emplace_back (memory, size);
        }
    // Reading starts only after the last fill; a block checked straight away could still be
    // overwritten by a later one.
    for (size_t i = 0; i < held.size(); ++i)
    {
        const auto [memory, size] = held[i];
        const auto expected = (unsigned char) (i % 251);
        EXPECT_TRUE (std::all_of (memory, memory + size, [&] (unsigned char c) { return c == expected; })) << size;
    }
    for (const auto& [memory, size] : held)
        BulkMemory::release (memory, size);
}

// What a scene gives back serves the next build of the same size: nothing new is taken from the system.
TEST (BulkMemory, ReleasedPiecesServeTheNextRequests)
{
    if (!BulkMemory::keepsReleasedMemory())
        GTEST_SKIP() << "the sanitizer build hands every request to the ordinary heap";
    // Deliberately not a whole number of pieces.
    const auto size = 3 * BulkMemory::pieceBytes + 100;
    auto* first = BulkMemory::allocate (size);
    BulkMemory::release (first, size);
    auto* second = BulkMemory::allocate (size);
    EXPECT_EQ (second, first);
    BulkMemory::release (second, size);
    // Null must be accepted whatever size comes with it.
    BulkMemory::release (nullptr, size);
}

// The render thread releases what the message thread took.
TEST (BulkMemory, ThreadsAllocateAndReleaseTogether)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([t] {
            for (int i = 0; i < 200; ++i)
            {
                // Steps of 7 modulo 40 visit all 40 sizes, 50,000 to 2,000,000 bytes, five times
                // in 200 rounds. For t = 0 and i = 1 it is (1 + 7) * 50,000 = 400,000.
                const auto size = (std::size_t) (1 + (i * 7 + t) % 40) * 50'000;
                auto* memory = static_cast<char*> (BulkMemory::allocate (size));
                memory[0] = memory[size - 1] = (char) t;
                BulkMemory::release (memory, size);
            }
        });
    // A std::thread destroyed before it is joined ends the program.
    for (auto& thread : threads)
        thread.join();
}
} // namespace
} // namespace kestrovane
