// Prices and volumes written with a currency sign or code, as data sites'
// downloads write them: "$191.49", "191,49 €", "US$ 1,234.50", "-$1.50",
// "1.5M USD". The sign is the file's to keep one of; the number is read as
// any other.
#pragma once

#include <string_view>

#include "program/input/bar_number.h"

namespace wvad {

struct CurrencyText {
    std::string_view Sign;    // as the table writes it ("$", "€", "US$"); empty when the text has none
    std::string_view Number;  // the text without the sign and the blanks beside it
    bool Negative = false;    // a minus before the sign: "-$1.50"
};

// The sign or code before or after the number, with or without a space (or
// a no-break space) between them.
CurrencyText SplitCurrency(std::string_view text);

// `text` read as ParseBarNumber reads it once its sign is taken off; `sign`
// is the sign. NotANumber when it has none. Never allocates.
NumberResult ParseCurrency(std::string_view text, NumberMarks marks, bool suffixes, double& value,
                           std::string_view& sign);

}  // namespace wvad
