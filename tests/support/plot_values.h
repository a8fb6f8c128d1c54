// What the tests read back from a record the module has run over: each
// plot's values, compared to the bit. The module itself is run through the
// feed (platform/feed/feed.h), as every front door runs it.
#pragma once

#include <string_view>
#include <vector>

#include "module/host/contract.h"
#include "platform/feed/feed.h"
#include "platform/record/host_record.h"

namespace wvad {

inline constexpr std::string_view kWvad = "WVAD";
inline constexpr std::string_view kWvadAvg = "WVAD Avg";
inline constexpr std::string_view kZeroLine = "\xC1\xE3\xCF\xDF";

// Whether two runs left the same doubles to the bit: signed zeros and NaNs
// compare as stored, not as arithmetic would.
bool SameBits(const std::vector<double>& a, const std::vector<double>& b);

// Every bar's value of one plot; a bar never plotted fails the test.
std::vector<double> PlotValues(const HostRecord& host, std::string_view name);

}  // namespace wvad
