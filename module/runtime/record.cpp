/*
 * Measures the bar list that bounds Execute's loop and sizes new series.
 */
#include "module/runtime/record.h"

#include <algorithm>
#include <limits>

std::int32_t RecordBarCount(const CVQBaseData& record) {
    // Null is tested first because empty() reads through the pointer.
    if (record.DataSources == nullptr || record.DataSources->empty()) return 0;
    const auto& bars = record.DataSources->front().Bars;
    const std::int64_t count = bars.end() - bars.begin();
    return static_cast<std::int32_t>(count);
}
