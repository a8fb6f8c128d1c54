// The limit for the module's speed: the same three lines computed by a plain
// loop over arrays, one running sum each, with no host and no series store.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/sysfuncs/host_bar.h"

namespace wvad {

struct PriceArrays {
    std::vector<double> open, high, low, close, volume;
};

PriceArrays ToArrays(const std::vector<HostBar>& bars);

struct WvadLines {
    explicit WvadLines(std::size_t bars) : term(bars), wvad(bars), avg(bars), zero(bars) {}
    std::vector<double> term;  // the loop's own scratch: the values leaving the sum
    std::vector<double> wvad, avg, zero;
};

// Whole-number lengths of 1 or more; bars before the first count as the first,
// as in the module.
void ReferenceWvad(const PriceArrays& prices, int sumLength, int avgLength, WvadLines& out);

}  // namespace wvad
