#pragma once

#include <cstddef>

namespace kestrovane
{
/*  Storage for the scene's vertex buffers, which for a crowd of children run to tens of megabytes. Fresh
    memory costs a page fault for every 4 KiB on first touch, which dwarfs writing the vertices themselves,
    so large requests are cut from 2 MiB slabs that the kernel may back with huge pages (one fault each),
    and what is released is kept, by size, for the next request instead of going back to the system.
    Small requests go to the ordinary heap. Any thread may allocate and release (scenes die where their
    last reader lets go of them).
*/
class BulkMemory
{
public:
    // At least `bytes`, aligned for any vertex type; throws std::bad_alloc when the system has none.
    static void* allocate (std::size_t bytes);
    // Gives back what allocate returned for the same `bytes`.
    static void release (void* memory, std::size_t bytes) noexcept;

    // Whether released pieces are kept (not under AddressSanitizer, which must see every request).
    static bool keepsReleasedMemory() noexcept;

    // Requests below this go to the ordinary heap; pieces are whole multiples of it.
    static constexpr std::size_t pieceBytes = std::size_t (64) << 10;
    static constexpr std::size_t slabBytes = std::size_t (2) << 20;
};
} // namespace kestrovane
