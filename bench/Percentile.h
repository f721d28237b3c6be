#pragma once

// The sample below which the given fraction of the samples fall (0.5 the median, 0.95 the 95th
// percentile); 0 when there are none. The benchmarks report their timings through it, so every
// program's p50 and p95 mean the same.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace bench {

inline double percentile(std::vector<double> samples, double fraction)
{
    if (samples.empty())
        return 0;
    std::ranges::sort(samples);
    return samples[std::min(samples.size() - 1, static_cast<std::size_t>(fraction * samples.size()))];
}

} // namespace bench
