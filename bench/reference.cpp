/*
 * Splits bars into one array per field, then computes the lines in a single pass, each bar's term
 * feeding one running sum and the scaled sum feeding a second. Results are written by index, so
 * the output vectors must already hold an element for each bar.
 */
#include "bench/reference.h"

namespace wvad {

PriceArrays ToArrays(const std::vector<HostBar>& bars) {
    PriceArrays a;
    for (const HostBar& bar : bars) {
        a.open.push_back(bar.Open);
        a.high.push_back(bar.High);
        a.low.push_back(bar.Low);
        a.close.push_back(bar.Close);
        a.volume.push_back(bar.Volume);
    }
    return a;
}

void ReferenceWvad(const PriceArrays& p, int sumLength, int avgLength, WvadLines& out) {
    const std::size_t n = p.close.size();
    const auto sumLen = static_cast<std::size_t>(sumLength);
    const auto avgLen = static_cast<std::size_t>(avgLength);
    double termSum = 0.0;
    double wvadSum = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        const double range = p.high[k] - p.low[k];
        // A range under the tolerance, negative or NaN fails the test and gives 0.
        const double term = range >= 1e-7 ? ((p.close[k] - p.open[k]) / range) * p.volume[k] : 0.0;
        out.term[k] = term;
        // The first term fills the whole window, and leaves it once per bar until real bars
        // replace it: with length 3 and terms 2, 5 the sum goes 6, then 6 + 5 - 2 = 9.
        termSum = k == 0 ? term * sumLength : termSum + term - out.term[k >= sumLen ? k - sumLen : 0];
        const double wvad = termSum / 1000.0;
        out.wvad[k] = wvad;
        wvadSum = k == 0 ? wvad * avgLength : wvadSum + wvad - out.wvad[k >= avgLen ? k - avgLen : 0];
        out.avg[k] = wvadSum / avgLength;
        out.zero[k] = 0.0;
    }
}

}  // namespace wvad
