/*
 * Checks that a record's keys and series lists match and that each list has a plausible length.
 * The first fault found comes back as text, and an empty string means none was found.
 */
#include "testing/record_check.h"

#include <vector>

namespace wvad {

namespace {

std::int64_t BarCount(const CVQBaseData& record) {
    if (record.DataSources == nullptr || record.DataSources->empty()) return 0;
    return static_cast<std::int64_t>(record.DataSources->front().Bars.size());
}

}  // namespace

std::string RecordFault(const CVQBaseData& record, std::int64_t coveredBars) {
    const auto& store = record.SeriesStore;
    // Equal counts, with the test for shared slots below, mean that each list has exactly one key.
    // Keys naming slots 0, 1 and 1 of three lists pass here and are caught there.
    if (record.SeriesIndex.size() != store.size())
        return std::to_string(record.SeriesIndex.size()) + " keys for " + std::to_string(store.size()) +
               " lists";
    std::vector<bool> named(store.size(), false);
    for (const auto& [key, slot] : record.SeriesIndex) {
        if (slot < 0 || static_cast<std::size_t>(slot) >= store.size())
            return "key " + key + " names slot " + std::to_string(slot) + " of " +
                   std::to_string(store.size());
        if (named[static_cast<std::size_t>(slot)]) return "key " + key + " shares slot " + std::to_string(slot);
        named[static_cast<std::size_t>(slot)] = true;
        const auto size = static_cast<std::int64_t>(store[static_cast<std::size_t>(slot)].size());
        // With 5 bars evaluated out of 6, lists of 5 or 6 values pass, while 4 or 7 is a fault.
        if (size < coveredBars)
            return "key " + key + " holds " + std::to_string(size) + " values for " +
                   std::to_string(coveredBars) + " bars evaluated";
        if (size > BarCount(record))
            return "key " + key + " holds " + std::to_string(size) + " values for " +
                   std::to_string(BarCount(record)) + " bars";
    }
    return {};
}

}  // namespace wvad
