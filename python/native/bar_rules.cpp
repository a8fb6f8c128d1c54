#include "python/native/bar_rules.h"

#include <algorithm>

namespace wvad {

std::int64_t FirstFaultyBar(const double* high, const double* low, const double* volume, std::int64_t count) {
    // A block at a time, the bars' tests or-ed together; only the block
    // that holds a fault is walked again for its first.
    constexpr std::int64_t kBlock = 256;
    for (std::int64_t first = 0; first < count; first += kBlock) {
        const std::int64_t end = std::min(count, first + kBlock);
        bool faulty = false;
        for (std::int64_t i = first; i < end; ++i) faulty |= IsFaultyBar(high[i], low[i], volume[i]);
        if (!faulty) continue;
        for (std::int64_t i = first; i < end; ++i)
            if (IsFaultyBar(high[i], low[i], volume[i])) return i;
    }
    return kNoFaultyBar;
}

}  // namespace wvad
