#pragma once

#include <cstdlib>

namespace kestrovane::bench
{
// The least time a benchmark runs for: what it asks, or a hundredth of a second in the short pass that
// scripts/test makes to show every benchmark still runs (KESTROVANE_BENCH_SHORT set). Google Benchmark lets a
// benchmark's own minimum outweigh --benchmark_min_time, so those that set one ask here.
inline double minTime (double wanted)
{
    return std::getenv ("KESTROVANE_BENCH_SHORT") != nullptr ? 0.01 : wanted;
}
} // namespace kestrovane::bench
