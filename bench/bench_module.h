// The module as the host runs it: the shared library loaded by path, and
// records of synthetic daily bars owned by the stand-in host.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "module/host/contract.h"
#include "platform/record/host_record.h"

namespace wvad {

// Execute of the module built with this program, loaded once.
ExecuteFunction ModuleExecute();

// The same seeded bars on every call; the first `count` of a longer series.
const std::vector<HostBar>& BenchBars(std::size_t count);

// A fresh record holding `count` bars, none evaluated.
std::unique_ptr<HostRecord> FreshRecord(std::size_t count);

}  // namespace wvad
