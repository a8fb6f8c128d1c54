/*
 * Counts the bars of a record's first data source and keeps the largest lookback noted so far.
 */
#include "runtime/record.h"

#include <algorithm>
#include <limits>

std::int32_t RecordBarCount(const CVQBaseData& record) {
    if (record.DataSources == nullptr || record.DataSources->empty()) return 0;
    const auto& bars = record.DataSources->front().Bars;
    const std::int64_t count = bars.end() - bars.begin();
    return static_cast<std::int32_t>(count);
}

void NoteLookback(CVQBaseData& record, std::int64_t excess) {
    // Clamped before the cast, so an excess of 3000000000 is stored as 2147483647.
    const auto reach = static_cast<std::int32_t>(
        std::min<std::int64_t>(excess, std::numeric_limits<std::int32_t>::max()));
    if (record.MaxLookback < reach) {
        record.MaxLookback = reach;
        record.LookbackExceeded = 1;
    }
}
