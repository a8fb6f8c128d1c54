// What the market report shows of one evaluated file: its last bar, the
// change to it, the plots' last values, whether WVAD crossed its average
// lately, and the closes of a sparkline. Small, so that a report of many
// files holds none of their bars.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "module/host/description.h"
#include "program/output/evaluated.h"

namespace wvad {

inline constexpr std::size_t kSparklineBars = 60;

struct ReportRow {
    std::string Name;  // as the report shows it, set by the report's writer
    std::string Link;  // the page's address from the report, likewise
    std::size_t Bars = 0;
    std::int64_t LastSeconds = 0;  // the last bar's time, Unix seconds
    bool Intraday = false;         // some bar has a time of day
    int PriceDecimals = 0;  // the file's usual decimals
    std::optional<double> LastClose, ChangePercent;  // from the bar before, in percent
    std::optional<double> Wvad, WvadAverage;  // on the last bar, when finite
    std::string WvadName{indicator::OutputOf(indicator::Role::Line).DisplayName};
    std::string AverageName{indicator::OutputOf(indicator::Role::Average).DisplayName};
    // The latest crossing in the last `within` bars, outside the average's
    // warm-up: how many bars ago (0: on the last bar) and which way.
    std::optional<std::size_t> CrossedBarsAgo;
    bool CrossedUp = false;
    std::vector<double> Closes;  // the last kSparklineBars, oldest first
};

// WVAD and its average found by their roles.
ReportRow SummarizeForReport(const Evaluated& evaluated, int within);

}  // namespace wvad
