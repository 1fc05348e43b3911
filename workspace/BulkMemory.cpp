#include "workspace/BulkMemory.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// Under AddressSanitizer every request goes to the ordinary heap, where overruns are caught.
#if defined(__SANITIZE_ADDRESS__)
#define KESTROVANE_PLAIN_BULK_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTROVANE_PLAIN_BULK_MEMORY 1
#endif
#endif
#if !defined(__linux__)
#define KESTROVANE_PLAIN_BULK_MEMORY 1
#endif

namespace kestrovane
{
namespace
{
#if !defined(KESTROVANE_PLAIN_BULK_MEMORY)
constexpr auto piece = BulkMemory::pieceBytes;
constexpr auto slab = BulkMemory::slabBytes;
constexpr auto sizes = slab / piece; // pieces of 1 .. sizes units come from slabs

std::size_t roundUp (std::size_t bytes, std::size_t unit)
{
    return (bytes + unit - 1) / unit * unit;
}

// Whole 2 MiB-aligned extents, so that the kernel can map them with huge pages.
void* mapAligned (std::size_t bytes)
{
    auto* raw = ::mmap (nullptr, bytes + slab, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t> (raw);
    const auto aligned = roundUp (start, slab);
    if (aligned > start)
        ::munmap (raw, aligned - start);
    if (const auto tail = start + bytes + slab - (aligned + bytes); tail > 0)
        ::munmap (reinterpret_cast<void*> (aligned + bytes), tail);
    auto* memory = reinterpret_cast<void*> (aligned);
    ::madvise (memory, bytes, MADV_HUGEPAGE);
    return memory;
}

struct Pool
{
    std::mutex lock;
    // Released pieces by size in pieces, less one.
    std::array<std::vector<char*>, sizes> freePieces;
    char* slabEnd = nullptr;
    char* next = nullptr; // the uncut rest of the newest slab

    void* take (std::size_t units)
    {
        const std::scoped_lock held (lock);
        // A released piece of this size, or else one of a larger size cut down, the rest kept.
        for (auto size = units; size <= sizes; ++size)
        {
            auto& list = freePieces[size - 1];
            if (list.empty())
                continue;
            auto* memory = list.back();
            list.pop_back();
            if (size > units)
                keep (memory + units * piece, size - units);
            return memory;
        }
        if (next == nullptr || (std::size_t) (slabEnd - next) < units * piece)
        {
            if (next != nullptr && slabEnd > next)
                keep (next, (std::size_t) (slabEnd - next) / piece);
            next = static_cast<char*> (mapAligned (slab));
            slabEnd = next + slab;
        }
        auto* memory = next;
        next += units * piece;
        return memory;
    }

    void give (void* memory, std::size_t units)
    {
        const std::scoped_lock held (lock);
        keep (static_cast<char*> (memory), units);
    }

    void keep (char* memory, std::size_t units)
    {
        try
        {
            freePieces[units - 1].push_back (memory);
        }
        catch (const std::bad_alloc&)
        {
            // Without room for the note the piece is lost, not the program.
        }
    }
};

Pool& pool()
{
    // Never destroyed: scenes may still release storage while statics go at exit.
    static auto* instance = new Pool();
    return *instance;
}
#endif
} // namespace

bool BulkMemory::keepsReleasedMemory() noexcept
{
#if defined(KESTROVANE_PLAIN_BULK_MEMORY)
    return false;
#else
    return true;
#endif
}

void* BulkMemory::allocate (std::size_t bytes)
{
#if !defined(KESTROVANE_PLAIN_BULK_MEMORY)
    if (bytes >= pieceBytes)
    {
        if (bytes > slabBytes)
            return mapAligned (roundUp (bytes, slabBytes));
        return pool().take (roundUp (bytes, pieceBytes) / pieceBytes);
    }
#endif
    return ::operator new (bytes);
}

void BulkMemory::release (void* memory, std::size_t bytes) noexcept
{
    if (memory == nullptr)
        return;
    (void) bytes;
#if !defined(KESTROVANE_PLAIN_BULK_MEMORY)
    if (bytes >= pieceBytes)
    {
        // Storage this large is rare and comes back with huge pages: the system may have it again.
        if (bytes > slabBytes)
            ::munmap (memory, roundUp (bytes, slabBytes));
        else
            pool().give (memory, roundUp (bytes, pieceBytes) / pieceBytes);
        return;
    }
#endif
    ::operator delete (memory);
}
} // namespace kestrovane
