// What the formula runtime reads of the record besides the series.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "module/host/base_data.h"

// Bars in the bar list of the first source, truncated to 32 bits; 0 when the
// host gave no source at all.
std::int32_t RecordBarCount(const CVQBaseData& record);

// The bar being evaluated, as an index into the series lists. A negative
// CurrentBarIndex is treated as bar 0 so that no list is indexed below 0.
inline std::int32_t EvaluatedBar(const CVQBaseData& record) {
    return record.CurrentBarIndex < 0 ? 0 : record.CurrentBarIndex;
}

// Records a read that reached `excess` bars before the first bar. Inline, as
// every warm-up read of a series function's first bars reaches back.
inline void NoteLookback(CVQBaseData& record, std::int64_t excess) {
    const auto reach = static_cast<std::int32_t>(
        std::min<std::int64_t>(excess, std::numeric_limits<std::int32_t>::max()));
    if (record.MaxLookback < reach) {
        record.MaxLookback = reach;
        record.LookbackExceeded = 1;
    }
}
