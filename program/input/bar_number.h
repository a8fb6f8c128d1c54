// Prices and volumes as bar files write them: decimal point or comma,
// thousands grouped, volumes with K/M/B.
#pragma once

#include <string_view>

namespace wvad {

struct NumberMarks {
    char Decimal = '.';
    char Group = ',';  // thousands, in groups of three
};

enum class NumberResult { Ok, Missing, NotANumber, OutOfRange };

// Empty, "-", "null" or "NaN": a field the file left without a value.
bool IsMissingValue(std::string_view text);

// Reads the whole of `text` into `value`; `suffixes` allows K, M and B
// (thousand, million, billion). Never allocates.
NumberResult ParseBarNumber(std::string_view text, NumberMarks marks, bool suffixes, double& value);

}  // namespace wvad
