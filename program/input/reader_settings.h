// What the person told wvad about the files it reads.
#pragma once

#include <vector>

#include "program/input/bar_time.h"
#include "program/input/columns.h"
#include "program/input/text_encoding.h"

namespace wvad {

struct ReaderSettings {
    TextEncoding Encoding = TextEncoding::Detect;  // --encoding
    DateOrder Order = DateOrder::Undecided;        // --date-order
    std::vector<ColumnChoice> Columns;             // --columns
    char Decimal = 0;                              // --decimal: ',' or '.'; 0 decides from the file
    bool SkipBadRows = false;                      // --skip-bad-rows
};

}  // namespace wvad
