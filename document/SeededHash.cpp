/*
 * Turns byte strings and 64-bit integers into hashes keyed by four random words, which secret()
 * draws on first use and keeps until the process ends. Strings pass through SipState eight bytes
 * at a time; integers pass through two rounds of mixWords. Equal input gives equal hashes only
 * within one run, so a hash must not be written to a file or compared between processes.
 */
#include "document/SeededHash.h"

#include <array>
#include <chrono>
#include <cstring>
#include <random>

namespace kestrovane
{
namespace
{
std::array<std::uint64_t, 4> makeSecret() noexcept
{
    std::array<std::uint64_t, 4> secret {};
    try
    {
        std::random_device device;
        for (auto& word : secret)
            word = ((std::uint64_t) device() << 32) ^ device();
    }
    catch (...)
    {
        // No random device: the clock and this process's addresses still differ from run to run.
        std::seed_seq seed { (std::uint64_t) std::chrono::high_resolution_clock::now().time_since_epoch().count(),
                             (std::uint64_t) reinterpret_cast<std::uintptr_t> (&secret),
                             (std::uint64_t) reinterpret_cast<std::uintptr_t> (&makeSecret) };
        std::mt19937_64 generator (seed);
        for (auto& word : secret)
            word = generator();
    }
    return secret;
}

const std::array<std::uint64_t, 4>& secret() noexcept
{
    // A function-local static is initialised once even when several threads make the first call
    // together.
    static const auto words = makeSecret();
    return words;
}

// Needs bits from 1 to 63: with 0 the right shift would be by 64, which is undefined.
constexpr std::uint64_t rotate (std::uint64_t x, int bits)
{
    return (x << bits) | (x >> (64 - bits));
}

struct SipState
{
    std::uint64_t v0, v1, v2, v3;

    void round()
    {
        v0 += v1;
        v1 = rotate (v1, 13) ^ v0;
        v0 = rotate (v0, 32);
        v2 += v3;
        v3 = rotate (v3, 16) ^ v2;
        v0 += v3;
        v3 = rotate (v3, 21) ^ v0;
        v2 += v1;
        v1 = rotate (v1, 17) ^ v2;
        v2 = rotate (v2, 32);
    }

    void absorb (std::uint64_t m)
    {
        v3 ^= m;
        round();
        v0 ^= m;
    }
};

// Folds the high half of the 128-bit product into the low half: 2^63 times 4 is 2^65, so low 0 and
// high 2 give 2.
std::uint64_t mixWords (std::uint64_t a, std::uint64_t b)
{
    const auto product = (unsigned __int128) a * b;
    return (std::uint64_t) product ^ (std::uint64_t) (product >> 64);
}
} // namespace

std::uint64_t hashBytes (std::string_view bytes) noexcept
{
    const auto& key = secret();
    SipState s { key[0] ^ 0x736f6d6570736575ull, key[1] ^ 0x646f72616e646f6dull, key[0] ^ 0x6c7967656e657261ull,
                 key[1] ^ 0x7465646279746573ull };
    const auto* data = bytes.data();
    const auto size = bytes.size();
    size_t i = 0;
    for (; i + 8 <= size; i += 8)
    {
        std::uint64_t m;
        std::memcpy (&m, data + i, 8);
        s.absorb (m);
    }
    // The size's low byte goes on top of the up to seven bytes left over: "abc" gives
    // 0x0300000000636261.
    std::uint64_t last = (std::uint64_t) size << 56;
    for (size_t j = 0; i + j < size; ++j)
        last |= (std::uint64_t) (unsigned char) data[i + j] << (8 * j);
    s.absorb (last);
    s.v2 ^= 0xff;
    s.round();
    s.round();
    s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::uint64_t hashKey (std::uint64_t key) noexcept
{
    const auto& words = secret();
    // The | 1 keeps each multiplier from being zero, which would send all keys to the same
    // product.
    return mixWords (mixWords (key ^ words[2], words[3] | 1) ^ words[0], words[1] | 1);
}
} // namespace kestrovane
