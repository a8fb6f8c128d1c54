// Prices and volumes as traders read them: a file's prices at its usual
// decimals (PriceDecimals, program/output/bar_precision.h), trailing zeros
// kept, so that one float-noise price (169.82000000000002) does not decide
// how every other one is written.
#pragma once

#include <string>
#include <vector>


namespace wvad {

// `value` with `decimals` decimals and thousands separators ("4,321.50");
// beyond 15 integer digits, and for a value that is not finite, its
// shortest text.
std::string PriceText(double value, int decimals);

// The exact value grouped in thousands ("47,503", "1,234.5"); the shortest
// text where that has an exponent.
std::string GroupedText(double value);

}  // namespace wvad
