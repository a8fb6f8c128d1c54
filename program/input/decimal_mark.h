// The decimal mark of a file's prices, one for the whole file: in ';' and
// tab files a comma in any price of a row makes the comma the decimal mark,
// and '.' then groups thousands; otherwise the point, with ',' grouping.
#pragma once

#include <cstddef>
#include <string>

#include "program/input/bar_lines.h"
#include "program/input/bar_number.h"
#include "program/input/file_layout.h"

namespace wvad {

struct DecimalMark {
    NumberMarks Marks;          // {'.', ','} or {',', '.'}
    std::size_t CommaLine = 0;  // the row that decided for the comma; 0 if none did
    std::string CommaText;      // its price, as written
};

// Looks through the rows from `lines` on (a copy: the reader stays where it
// is). Rows that do not split into the layout's width are passed over.
DecimalMark DecideDecimalMark(BarLines lines, const FileLayout& layout);

}  // namespace wvad
