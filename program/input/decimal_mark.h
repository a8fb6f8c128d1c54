// The decimal mark of a file's prices, one for the whole file, decided by
// the first price that shows it: a price with both ',' and '.' has the last
// of the two as its decimal mark; in ';' and tab files a comma in a price
// makes the comma the decimal mark; in ',' files, where only a quoted price
// can hold a comma, "1,5" or "1.646.000" say the comma and "10.25" the
// point, while "141.264" could be either and leaves it to the other rows.
// The other mark groups thousands. --decimal decides instead.
#pragma once

#include <cstddef>
#include <string>

#include "program/input/bar_lines.h"
#include "program/input/bar_number.h"
#include "program/input/file_layout.h"
#include "program/input/reader_messages.h"

namespace wvad {

struct DecimalMark {
    NumberMarks Marks;             // {'.', ','} or {',', '.'}
    std::size_t DecidingLine = 0;  // the row that decided; 0 if none did (or --decimal)
    std::string DecidingText;      // its price, as written
};

// Looks through the rows from `lines` on (a copy: the reader stays where it
// is). Rows that do not split into the layout's width are passed over.
// `given` is --decimal's mark, or 0. Raises CsvError when every price in a
// ',' file could be read either way. `threads`: how many threads a large
// text may be looked through on.
DecimalMark DecideDecimalMark(BarLines lines, const FileLayout& layout, char given, const ReaderMessages& messages,
                              int threads = 1);

}  // namespace wvad
