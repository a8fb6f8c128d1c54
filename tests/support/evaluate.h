// Running the module over a host record, as the host does.
#pragma once

#include <string_view>
#include <vector>

#include "platform/record/host_record.h"

extern "C" void Execute(CVQBaseData* baseData);

inline constexpr std::string_view kWvad = "WVAD";
inline constexpr std::string_view kWvadAvg = "WVAD Avg";
inline constexpr std::string_view kZeroLine = "\xC1\xE3\xCF\xDF";

inline void Evaluate(HostRecord& host) { Execute(&host.Record()); }

void AppendBars(HostRecord& host, const std::vector<HostBar>& bars);

// Whether two runs left the same doubles to the bit: signed zeros and NaNs
// compare as stored, not as arithmetic would.
bool SameBits(const std::vector<double>& a, const std::vector<double>& b);

// Every bar's value of one plot; a bar never plotted fails the test.
std::vector<double> PlotValues(const HostRecord& host, std::string_view name);
