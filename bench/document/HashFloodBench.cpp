// Files crafted against predictable hashing, each beside a control of the same size: ids that all
// collide under juce::String::hash (imported), ids that all collide under the standard library's
// std::hash of their bytes (loaded), children placed in grid cells whose keys share one bucket of
// the table the overlap test would size for them, and axis directions whose grid cells share one
// bucket of the direction grid. A reader that hashes what an input cannot steer reads the crafted
// files as fast as their controls.
//
// The crafting knows libstdc++: std::hash of bytes is its 64-bit murmur variant with a fixed seed,
// integer keys hash to themselves, and a table's bucket is the hash modulo a prime taken from its
// growth policy, which the benchmark asks a table of the same type for.

#include "bench/BenchTime.h"
#include "document/Document.h"
#include "document/DocumentReader.h"
#include "document/DocumentWriter.h"
#include "document/Placement.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrovane
{
namespace
{
[[noreturn]] void stop (const char* why)
{
    std::fprintf (stderr, "%s\n", why);
    std::abort();
}

// ---- Documents --------------------------------------------------------------------------------

// A root with the given free children of radius 0.01 and, optionally, axes; ids as given.
Document::State flatState (const juce::String& rootId, const std::vector<juce::String>& childIds,
                           const std::vector<Vec3>& positions, const std::vector<Vec3>& directions = {})
{
    Document::State state;
    state.rootId = rootId;
    Document::Node root;
    root.id = rootId;
    for (size_t i = 0; i < directions.size(); ++i)
    {
        Document::Axis axis;
        axis.id = "axis-" + juce::String ((int) i);
        axis.direction = directions[i];
        root.axes.push_back (axis);
    }
    for (size_t i = 0; i < childIds.size(); ++i)
    {
        Document::Node child;
        child.id = childIds[i];
        child.parent = rootId;
        child.radius = 0.01;
        child.position = positions[i];
        root.children.push_back (child.id);
        state.nodes.insert (child.id, std::move (child));
    }
    state.nodes.insert (rootId, std::move (root));
    return state;
}

std::string textOf (const Document::State& state)
{
    return formatDocumentJson (writeDocumentJson (state, state.rootId, {}));
}

// `count` points on a lattice of spacing 0.03 around the centre: apart and inside the ball.
std::vector<Vec3> latticePoints (size_t count)
{
    const auto side = (int) std::ceil (std::cbrt ((double) count));
    std::vector<Vec3> points;
    for (size_t i = 0; i < count; ++i)
    {
        const auto n = (int) i;
        points.push_back ({ 0.03 * (n % side - side / 2), 0.03 * (n / side % side - side / 2),
                            0.03 * (n / (side * side) - side / 2) });
    }
    return points;
}

std::vector<juce::String> uuids (size_t count)
{
    std::vector<juce::String> ids;
    for (size_t i = 0; i < count; ++i)
        ids.push_back (juce::Uuid().toString());
    return ids;
}

// ---- juce::String::hash -----------------------------------------------------------------------

// h = 101 h + c over code points: the pairs (97, 233) and (98, 132) add the same, so every string of
// k such pairs has one hash.
std::vector<juce::String> juceHashCollisions (size_t count)
{
    const auto a = juce::String::fromUTF8 ("a\xc3\xa9"), b = juce::String::fromUTF8 ("b\xc2\x84");
    std::vector<juce::String> ids;
    for (size_t i = 0; i < count; ++i)
    {
        juce::String id;
        for (int bit = 0; bit < 17; ++bit)
            id += ((i >> bit) & 1) != 0 ? b : a;
        if (!ids.empty() && id.hash() != ids.front().hash())
            stop ("juce::String::hash collisions are not what the benchmark assumes");
        ids.push_back (id);
    }
    return ids;
}

// Same length and alphabet, hashes spread.
std::vector<juce::String> juceHashControls (size_t count)
{
    std::mt19937_64 random (7);
    std::vector<juce::String> ids;
    std::set<juce::String> used;
    while (ids.size() < count)
    {
        juce::String id;
        for (int pair = 0; pair < 17; ++pair)
        {
            id += juce::String::charToString ((juce::juce_wchar) ('a' + random() % 26));
            id += juce::String::charToString ((juce::juce_wchar) (0x84 + random() % 0x70));
        }
        if (used.insert (id).second)
            ids.push_back (id);
    }
    return ids;
}

// ---- std::hash of bytes -----------------------------------------------------------------------

constexpr std::uint64_t murmurMultiplier = 0xc6a4a7935bd1e995ull;
constexpr std::uint64_t murmurSeed = 0xc70f6907ull;

constexpr std::uint64_t inverseOf (std::uint64_t odd)
{
    auto x = odd;
    for (int i = 0; i < 6; ++i)
        x *= 2 - odd * x;
    return x;
}

std::uint64_t shiftMix (std::uint64_t v)
{
    return v ^ (v >> 47);
}

// One block's contribution, and its inverse (the shift mix undoes itself).
std::uint64_t blockOf (std::uint64_t data)
{
    return shiftMix (data * murmurMultiplier) * murmurMultiplier;
}
std::uint64_t dataOf (std::uint64_t block)
{
    constexpr auto inverse = inverseOf (murmurMultiplier);
    return shiftMix (block * inverse) * inverse;
}

bool isPlainIdByte (unsigned char c)
{
    return c >= 0x21 && c <= 0x7e && c != '"' && c != '\\';
}

// 16-byte ids: a random first block, and a second block solved so that the state after both is
// one fixed value; kept when the solved bytes are plain characters.
std::vector<juce::String> stdHashCollisions (size_t count)
{
    std::mt19937_64 random (3);
    const auto start = murmurSeed ^ (16 * murmurMultiplier);
    const auto target = random();
    std::vector<juce::String> ids;
    std::set<std::string> used;
    while (ids.size() < count)
    {
        char text[16];
        for (int i = 0; i < 8; ++i)
            do
                text[i] = (char) (0x21 + random() % 0x5e);
            while (!isPlainIdByte ((unsigned char) text[i]));
        std::uint64_t first;
        std::memcpy (&first, text, 8);
        const auto afterFirst = (start ^ blockOf (first)) * murmurMultiplier;
        const auto second = dataOf ((target * inverseOf (murmurMultiplier)) ^ afterFirst);
        std::memcpy (text + 8, &second, 8);
        if (!std::all_of (text + 8, text + 16, [] (char c) { return isPlainIdByte ((unsigned char) c); }))
            continue;
        const std::string id (text, 16);
        if (!used.insert (id).second)
            continue;
        ids.push_back (juce::String (id));
    }
    const auto hash = std::hash<std::string_view>() (ids.front().toStdString());
    for (const auto& id : ids)
        if (std::hash<std::string_view>() (id.toStdString()) != hash)
            stop ("std::hash is not the murmur variant the benchmark assumes");
    return ids;
}

std::vector<juce::String> stdHashControls (size_t count)
{
    std::mt19937_64 random (5);
    std::vector<juce::String> ids;
    std::set<std::string> used;
    while (ids.size() < count)
    {
        std::string id (16, ' ');
        for (auto& c : id)
            do
                c = (char) (0x21 + random() % 0x5e);
            while (!isPlainIdByte ((unsigned char) c));
        if (used.insert (id).second)
            ids.push_back (juce::String (id));
    }
    return ids;
}

// ---- Grid cells -------------------------------------------------------------------------------

// The overlap grid's key of a cell, as the reader forms it for radius class `sizeClass`.
std::uint64_t gridKey (int sizeClass, std::int64_t x, std::int64_t y, std::int64_t z)
{
    constexpr std::int64_t offset = 1 << 17;
    return ((std::uint64_t) sizeClass << 54) | ((std::uint64_t) (x + offset) << 36) |
           ((std::uint64_t) (y + offset) << 18) | (std::uint64_t) (z + offset);
}

// Cells of radius class 0 (radius 0.01, cells a little over 0.02) whose keys share one bucket of
// an integer-keyed table reserved for `count` entries; children sit at the cell centres.
std::vector<Vec3> bucketCollidingPoints (size_t count)
{
    std::unordered_map<std::uint64_t, std::uint32_t> table;
    table.reserve (count);
    const auto buckets = (std::int64_t) table.bucket_count();
    const auto cell = 0.02 * (1.0 + 1e-7);
    const auto wanted = (std::int64_t) (gridKey (0, 0, 0, 0) % (std::uint64_t) buckets);

    std::vector<Vec3> points;
    for (std::int64_t x = -600; x <= 600 && points.size() < count; ++x)
        for (std::int64_t y = -600; y <= 600 && points.size() < count; ++y)
        {
            const auto base = (std::int64_t) (gridKey (0, x, y, -(1 << 17)) % (std::uint64_t) buckets);
            auto z = ((wanted - base) % buckets + buckets) % buckets - (1 << 17);
            z += ((-600 - z + buckets - 1) / buckets) * buckets;
            for (; z <= 600 && points.size() < count; z += buckets)
            {
                const Vec3 centre { (x + 0.5) * cell, (y + 0.5) * cell, (z + 0.5) * cell };
                if (fitsInWorkspace (centre, 0.01))
                    points.push_back (centre);
            }
        }
    if (points.size() < count)
        stop ("not enough colliding cells");
    return points;
}

// ---- Direction grid ---------------------------------------------------------------------------

using Cell = std::array<std::int64_t, 3>;

double dotOf (const Cell& a, const Cell& b)
{
    return (double) a[0] * (double) b[0] + (double) a[1] * (double) b[1] + (double) a[2] * (double) b[2];
}

// Lattice reduction (LLL) of three integer vectors.
std::array<Cell, 3> reduced (std::array<Cell, 3> b)
{
    for (int k = 1; k < 3;)
    {
        std::array<std::array<double, 3>, 3> star {};
        std::array<std::array<double, 3>, 3> mu {};
        for (int i = 0; i < 3; ++i)
        {
            for (int d = 0; d < 3; ++d)
                star[(size_t) i][(size_t) d] = (double) b[(size_t) i][(size_t) d];
            for (int j = 0; j < i; ++j)
            {
                const auto& s = star[(size_t) j];
                const auto ss = s[0] * s[0] + s[1] * s[1] + s[2] * s[2];
                mu[(size_t) i][(size_t) j] = ((double) b[(size_t) i][0] * s[0] + (double) b[(size_t) i][1] * s[1] +
                                              (double) b[(size_t) i][2] * s[2]) /
                                             ss;
                for (int d = 0; d < 3; ++d)
                    star[(size_t) i][(size_t) d] -= mu[(size_t) i][(size_t) j] * s[(size_t) d];
            }
        }
        const auto sizeReduce = [&] (int i, int j) {
            const auto q = (std::int64_t) std::floor (mu[(size_t) i][(size_t) j] + 0.5);
            for (int d = 0; d < 3; ++d)
                b[(size_t) i][(size_t) d] -= q * b[(size_t) j][(size_t) d];
            return q != 0;
        };
        if (sizeReduce (k, k - 1))
            continue;
        const auto norm = [&] (int i) {
            const auto& s = star[(size_t) i];
            return s[0] * s[0] + s[1] * s[1] + s[2] * s[2];
        };
        if (norm (k) < (0.75 - mu[(size_t) k][(size_t) k - 1] * mu[(size_t) k][(size_t) k - 1]) * norm (k - 1))
        {
            std::swap (b[(size_t) k], b[(size_t) k - 1]);
            k = std::max (k - 1, 1);
            continue;
        }
        for (int j = k - 2; j >= 0; --j)
            sizeReduce (k, j);
        ++k;
    }
    std::sort (b.begin(), b.end(), [] (const Cell& p, const Cell& q) { return dotOf (p, p) < dotOf (q, q); });
    return b;
}

// Unit directions in the upper half whose cells of the direction grid (2e-5 wide) have keys in one
// bucket of a growing integer-keyed table after `count` entries, chosen so that the cells around
// each opposite direction fall in that bucket too. The cells form a lattice; lines along its
// shortest vector cross the sphere, and the lattice points within 0.3 cells of it are kept.
std::vector<Vec3> bucketCollidingDirections (size_t count)
{
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> table;
    for (std::uint64_t i = 0; i < count; ++i)
        table[i];
    const auto p = (std::int64_t) table.bucket_count();
    const auto modP = [p] (std::int64_t v) { return (v % p + p) % p; };
    const auto a = (std::int64_t) ((std::uint64_t) 1 << 36) % p, b = (std::int64_t) ((std::uint64_t) 1 << 18) % p;
    // A key's residue is a x + b y + z + c for a constant c; the opposite cell (-x-1, -y-1, -z-1)
    // has the same residue when 2 (a x + b y + z) = -(a + b + 1).
    const auto inverseOfTwo = (p + 1) / 2;
    const auto g = modP (modP (-(a + b + 1)) * inverseOfTwo);

    const auto basis = reduced ({ Cell { 1, 0, modP (-a) }, Cell { 0, 1, modP (-b) }, Cell { 0, 0, p } });
    const auto& w = basis[0];
    const Cell origin { 0, 0, g };
    const auto radius = 1.0 / 2e-5;

    std::set<Cell> cells;
    std::vector<std::uint64_t> keys;
    std::vector<Vec3> directions;
    for (std::int64_t ring = 0; directions.size() < count; ++ring)
    {
        if (ring > 4000)
            stop ("not enough colliding directions");
        for (std::int64_t i = -ring; i <= ring; ++i)
            for (std::int64_t j = -ring; j <= ring;
                 j += std::abs (i) == ring ? 1 : std::max<std::int64_t> (2 * ring, 1))
            {
                if (directions.size() >= count)
                    continue;
                Cell base;
                for (size_t d = 0; d < 3; ++d)
                    base[d] = origin[d] + i * basis[1][d] + j * basis[2][d];
                const std::array<double, 3> centre { base[0] + 0.5, base[1] + 0.5, base[2] + 0.5 };
                const auto ww = dotOf (w, w);
                const auto bw =
                    2.0 * (centre[0] * (double) w[0] + centre[1] * (double) w[1] + centre[2] * (double) w[2]);
                const auto cc = centre[0] * centre[0] + centre[1] * centre[1] + centre[2] * centre[2] - radius * radius;
                const auto disc = bw * bw - 4.0 * ww * cc;
                if (disc < 0.0)
                    continue;
                for (const auto root : { (-bw - std::sqrt (disc)) / (2.0 * ww), (-bw + std::sqrt (disc)) / (2.0 * ww) })
                    for (const auto k : { std::floor (root), std::ceil (root) })
                    {
                        Cell at;
                        std::array<double, 3> c;
                        for (size_t d = 0; d < 3; ++d)
                        {
                            at[d] = base[d] + (std::int64_t) k * w[d];
                            c[d] = (double) at[d] + 0.5;
                        }
                        const auto length = std::sqrt (c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
                        if (std::abs (length - radius) > 0.3 || at[2] < 1000 || !cells.insert (at).second)
                            continue;
                        const Vec3 direction { c[0] / length, c[1] / length, c[2] / length };
                        const auto key = gridKey (0, (std::int64_t) std::floor (direction.x / 2e-5),
                                                  (std::int64_t) std::floor (direction.y / 2e-5),
                                                  (std::int64_t) std::floor (direction.z / 2e-5));
                        const auto opposite = gridKey (0, (std::int64_t) std::floor (-direction.x / 2e-5),
                                                       (std::int64_t) std::floor (-direction.y / 2e-5),
                                                       (std::int64_t) std::floor (-direction.z / 2e-5));
                        if (key % (std::uint64_t) p != opposite % (std::uint64_t) p ||
                            (!keys.empty() && key % (std::uint64_t) p != keys.front() % (std::uint64_t) p))
                            stop ("direction cells do not collide as planned");
                        keys.push_back (key);
                        directions.push_back (direction);
                        if (directions.size() >= count)
                            break;
                    }
            }
    }
    return directions;
}

// Random directions in the same cap, apart from each other.
std::vector<Vec3> spreadDirections (size_t count)
{
    std::mt19937_64 random (9);
    std::uniform_real_distribution<double> uniform (-1.0, 1.0);
    std::set<std::array<std::int64_t, 3>> coarse;
    std::vector<Vec3> directions;
    while (directions.size() < count)
    {
        Vec3 d;
        if (!normalizeDirection ({ uniform (random), uniform (random), uniform (random) }, d) || d.z < 0.02)
            continue;
        // Cells of 1e-3 hold one direction each, and their neighbours none: far from parallel.
        const std::array<std::int64_t, 3> key { (std::int64_t) std::floor (d.x / 1e-3),
                                                (std::int64_t) std::floor (d.y / 1e-3),
                                                (std::int64_t) std::floor (d.z / 1e-3) };
        auto near = false;
        for (auto dx = -1; dx <= 1 && !near; ++dx)
            for (auto dy = -1; dy <= 1 && !near; ++dy)
                for (auto dz = -1; dz <= 1 && !near; ++dz)
                    near = coarse.count ({ key[0] + dx, key[1] + dy, key[2] + dz }) != 0;
        if (near)
            continue;
        coarse.insert (key);
        directions.push_back (d);
    }
    return directions;
}

// ---- Samples and benchmarks -------------------------------------------------------------------

enum class Kind
{
    juceHash,
    stdHash,
    gridBucket,
    directionBucket
};

std::string makeText (Kind kind, bool crafted, size_t count)
{
    switch (kind)
    {
        case Kind::juceHash:
        {
            auto ids = crafted ? juceHashCollisions (count + 1) : juceHashControls (count + 1);
            const auto rootId = ids.back();
            ids.pop_back();
            return textOf (flatState (rootId, ids, latticePoints (count)));
        }
        case Kind::stdHash:
        {
            auto ids = crafted ? stdHashCollisions (count + 1) : stdHashControls (count + 1);
            const auto rootId = ids.back();
            ids.pop_back();
            return textOf (flatState (rootId, ids, latticePoints (count)));
        }
        case Kind::gridBucket:
        {
            std::vector<Vec3> points;
            if (crafted)
                points = bucketCollidingPoints (count);
            else
            {
                // Random cells of the same size, each holding one child.
                std::mt19937_64 random (13);
                std::set<std::array<std::int64_t, 3>> used;
                const auto cell = 0.02 * (1.0 + 1e-7);
                while (points.size() < count)
                {
                    const std::array<std::int64_t, 3> at { (std::int64_t) (random() % 1200) - 600,
                                                           (std::int64_t) (random() % 1200) - 600,
                                                           (std::int64_t) (random() % 1200) - 600 };
                    const Vec3 centre { (at[0] + 0.5) * cell, (at[1] + 0.5) * cell, (at[2] + 0.5) * cell };
                    if (fitsInWorkspace (centre, 0.01) && used.insert (at).second)
                        points.push_back (centre);
                }
            }
            return textOf (flatState (juce::Uuid().toString(), uuids (count), points));
        }
        case Kind::directionBucket:
        {
            const auto directions = crafted ? bucketCollidingDirections (count) : spreadDirections (count);
            return textOf (flatState (juce::Uuid().toString(), {}, {}, directions));
        }
    }
    return {};
}

// One sample at a time, kept while its benchmarks run.
const std::string& sampleText (Kind kind, bool crafted, size_t count)
{
    static std::tuple<Kind, bool, size_t> current {};
    static std::string text;
    if (text.empty() || current != std::tuple (kind, crafted, count))
    {
        text.clear();
        text = makeText (kind, crafted, count);
        current = { kind, crafted, count };
    }
    return text;
}

void describe (benchmark::State& state, const std::string& text, size_t count)
{
    state.counters["MB"] = (double) text.size() / 1e6;
    state.counters["elements"] = (double) count;
}

void load (benchmark::State& state, Kind kind, bool crafted)
{
    const auto count = (size_t) state.range (0);
    const auto& text = sampleText (kind, crafted, count);
    for (auto _ : state)
    {
        juce::String rootId;
        Document::NodeMap nodes;
        if (readDocumentBytes (text.data(), text.size(), rootId, nodes, nullptr).failed())
            state.SkipWithError ("the sample was refused");
        benchmark::DoNotOptimize (nodes.size());
    }
    describe (state, text, count);
}

void import (benchmark::State& state, bool crafted)
{
    const auto count = (size_t) state.range (0);
    const auto& text = sampleText (Kind::juceHash, crafted, count);
    const auto file =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kestrovane-hash-bench.inflexion");
    file.replaceWithData (text.data(), text.size());
    for (auto _ : state)
    {
        state.PauseTiming();
        auto document = std::make_unique<Document>();
        state.ResumeTiming();
        const auto result = document->importSubtree (file, {}, {}, 0.0);
        if (result.failed())
            state.SkipWithError (result.getErrorMessage().toRawUTF8());
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    file.deleteFile();
    describe (state, text, count);
}

const int registered = [] {
    const auto add = [] (const std::string& name, auto function, std::initializer_list<int64_t> sizes) {
        auto* b = benchmark::RegisterBenchmark (name.c_str(), function);
        for (const auto size : sizes)
            b->Arg (size);
        b->Unit (benchmark::kMillisecond)->MinTime (bench::minTime (0.5));
    };
    for (const auto crafted : { true, false })
    {
        const std::string which = crafted ? "Crafted" : "Control";
        add ("ImportJuceStringHash/" + which, [crafted] (benchmark::State& s) { import (s, crafted); },
             { 2000, 4000, 8000 });
        add ("LoadStdHash/" + which, [crafted] (benchmark::State& s) { load (s, Kind::stdHash, crafted); },
             { 5000, 10000, 20000 });
        add ("LoadGridBucket/" + which, [crafted] (benchmark::State& s) { load (s, Kind::gridBucket, crafted); },
             { 5000, 10000, 20000 });
        add ("LoadDirectionGrid/" + which,
             [crafted] (benchmark::State& s) { load (s, Kind::directionBucket, crafted); }, { 10000, 20000, 40000 });
    }
    return 0;
}();
} // namespace
} // namespace kestrovane
