// The host's base-data record and the handle that points into it.
//
// This header and system_funcs.h are the whole contract between the module
// and the host. Both sides are built against the same shared C++ runtime, so
// the standard containers below have the same bytes on either side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A bar as the module sees it: 56 bytes whose fields belong to the host.
struct CBarRecord {
    unsigned char HostBytes[56];
};

// A parameter as the host passes it: the value at byte 8, the rest the host's.
struct CParamRecord {
    unsigned char HostHead[8];
    double Value;
    unsigned char HostTail[40];
};

// One data source: 48 bytes of the host's, then the bar list.
struct CSourceRecord {
    unsigned char HostHead[48];
    std::vector<CBarRecord> Bars;
};

using CSourceList = std::vector<CSourceRecord>;

// The record for one instance of the indicator. The host creates it, owns
// every container in it and passes it to each Execute call.
//
// Offsets up to SeriesIndex are fixed on every 64-bit target. SeriesStore
// follows SeriesIndex directly, so its offset depends on how the shared
// runtime lays out its ordered map: 16 bytes with the Microsoft library
// (SeriesStore at 104), 48 bytes with libstdc++ (SeriesStore at 136).
struct CVQBaseData {
    unsigned char HostArea[40];          // the host's own; the module never touches it
    std::int32_t CurrentBarIndex = 0;    // bar being evaluated; also the bar the host serves
    std::int32_t DataIndex = 0;          // data stream the host serves
    CSourceList* DataSources = nullptr;  // first of the host's source lists
    std::vector<CParamRecord> Params;    // empty, or SumLength then AvgLength
    std::int32_t LookbackExceeded = 0;   // set to 1 whenever MaxLookback rises
    std::int32_t MaxLookback = 0;        // furthest read before the first bar, in bars
    std::map<std::string, std::int16_t> SeriesIndex;   // series key -> slot
    std::vector<std::vector<double>> SeriesStore;      // slot -> one value per bar
};

// A series-variable handle: a plain value, copied whole, owning nothing.
struct CSeriesVar {
    double value = 0.0;
    std::int16_t slot = -1;              // negative: no list
    CVQBaseData* owner = nullptr;        // null: unbound
};

// The layout both sides rely on. Offsets, not names, are the interface.
// The record holds a map, which makes it non-standard-layout; every compiler
// that builds for this platform still gives offsetof its plain meaning here.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif
static_assert(sizeof(void*) == 8, "the record is a 64-bit interface");
static_assert(sizeof(CBarRecord) == 56);
static_assert(sizeof(CParamRecord) == 56 && offsetof(CParamRecord, Value) == 8);
static_assert(sizeof(CSourceRecord) == 72 && offsetof(CSourceRecord, Bars) == 48);
static_assert(sizeof(std::vector<CBarRecord>) == 24, "a list object is three pointers");
static_assert(offsetof(CVQBaseData, CurrentBarIndex) == 40);
static_assert(offsetof(CVQBaseData, DataIndex) == 44);
static_assert(offsetof(CVQBaseData, DataSources) == 48);
static_assert(offsetof(CVQBaseData, Params) == 56);
static_assert(offsetof(CVQBaseData, LookbackExceeded) == 80);
static_assert(offsetof(CVQBaseData, MaxLookback) == 84);
static_assert(offsetof(CVQBaseData, SeriesIndex) == 88);
static_assert(offsetof(CVQBaseData, SeriesStore) ==
              offsetof(CVQBaseData, SeriesIndex) + sizeof(std::map<std::string, std::int16_t>));
#if defined(_MSVC_STL_VERSION)
static_assert(sizeof(std::map<std::string, std::int16_t>) == 16);
static_assert(offsetof(CVQBaseData, SeriesStore) == 104);
#elif defined(__GLIBCXX__)
static_assert(offsetof(CVQBaseData, SeriesStore) == 136);
#endif
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
