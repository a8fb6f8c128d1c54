// What the person told wvad about the files it reads.
#pragma once

#include <cstddef>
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
    // Threads the rows of one file may be read on, and the fewest bytes of
    // rows worth a thread of their own (0: the reader's own choice).
    int Threads = 1;
    std::size_t PartBytes = 0;
};

}  // namespace wvad
