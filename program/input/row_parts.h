// The rows of a large file read in parts, each on a thread of its own, and
// joined in order into what reading them in one go gives. Where joining
// could differ from that (a fault in any part, a date order a part read
// before it was decided), nothing is joined and the caller reads them in
// one go: its faults, line numbers and notes are the only ones there are.
#pragma once

#include <cstddef>

#include "program/input/bar_lines.h"
#include "program/input/bar_rows.h"
#include "program/input/decimal_mark.h"
#include "program/input/file_layout.h"
#include "program/input/reader_messages.h"
#include "program/input/reader_settings.h"
#include "program/input/time_form.h"

namespace wvad {

// Reads the rows from `lines` on into `rows` (made over `times`, fresh) in
// parts; false, with `rows` and `times` as they were, when the file is too
// small for parts or they do not join.
bool ReadRowsInParts(const BarLines& lines, const FileLayout& layout, const DecimalMark& mark,
                     const ReaderSettings& settings, const ReaderMessages& messages, TimeForm& times, BarRows& rows);

}  // namespace wvad
