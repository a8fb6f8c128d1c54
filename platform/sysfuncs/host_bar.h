// The fields of a bar record, as this host lays them out in its 56 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "module/host/contract.h"

namespace wvad {

struct HostBar {
    std::int64_t Time = 0;  // Unix seconds
    double Open = 0.0;
    double High = 0.0;
    double Low = 0.0;
    double Close = 0.0;
    double Volume = 0.0;
    double OpenInterest = 0.0;
};

static_assert(sizeof(HostBar) == sizeof(CBarRecord));
static_assert(offsetof(HostBar, Time) == 0 && offsetof(HostBar, Open) == 8 &&
              offsetof(HostBar, High) == 16 && offsetof(HostBar, Low) == 24 &&
              offsetof(HostBar, Close) == 32 && offsetof(HostBar, Volume) == 40 &&
              offsetof(HostBar, OpenInterest) == 48);

inline CBarRecord EncodeBar(const HostBar& bar) {
    CBarRecord record;
    std::memcpy(record.HostBytes, &bar, sizeof bar);
    return record;
}

inline HostBar DecodeBar(const CBarRecord& record) {
    HostBar bar;
    std::memcpy(&bar, record.HostBytes, sizeof bar);
    return bar;
}

}  // namespace wvad
