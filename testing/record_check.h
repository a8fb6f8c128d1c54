// The record's structural invariants, checked from outside the module.
#pragma once

#include <cstdint>
#include <string>

#include "module/host/contract.h"

namespace wvad {

// Empty when the series index and store are sound: every slot names a list
// of the store, each list is named by exactly one key, and every list covers
// the first `coveredBars` bars without running past the record's bar count.
// Otherwise a description of the first fault found.
std::string RecordFault(const CVQBaseData& record, std::int64_t coveredBars);

}  // namespace wvad
