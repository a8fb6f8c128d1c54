// What the person told wvad about the files it reads.
#pragma once

#include <vector>

#include "input/bar_time.h"
#include "input/columns.h"
#include "input/text_encoding.h"

struct ReaderSettings {
    TextEncoding Encoding = TextEncoding::Detect;  // --encoding
    DateOrder Order = DateOrder::Undecided;        // --date-order
    std::vector<ColumnChoice> Columns;             // --columns
};
