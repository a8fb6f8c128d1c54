// Months written by name in dates ("31-Dec-10", "31 déc. 2010"): the
// names and abbreviations of English, German, French, Spanish, Portuguese
// and Italian. No abbreviation means one month in one language and another
// in the next, so a file's language need not be known.
#pragma once

#include <string_view>

namespace wvad {

// The month (1-12) that `word` names, in any letter case and without the
// abbreviation's point; 0 when it names none.
unsigned MonthOfName(std::string_view word);

}  // namespace wvad
