// What a file's first row tells of its columns, beyond what the header
// says: whether a line's values are numbers (so it is a bar, not a header),
// the --columns positions that a file without a header needs, and a field
// beyond a header one name short of its rows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "program/input/bar_lines.h"
#include "program/input/bar_time.h"
#include "program/input/file_layout.h"
#include "program/input/reader_messages.h"

namespace wvad {

// `text` reads as a price (or with `volume` a volume) in either decimal
// mark, with or without a currency sign.
bool ReadsAsNumber(std::string_view text, bool volume);

// The --columns positions for a file whose first line `fields` is a bar:
// the time first, or the date and then its time of day; empty when the line
// does not begin with a time.
std::string PositionsExample(const std::vector<std::string_view>& fields, DateOrder order);

// Rows one field wider than the header, the extra one after the date: its
// time of day (a library's dump that names the date alone), or the rest of
// a date that its comma split ("Dec 31" and "2010" unquoted in a ',' file).
// Then it is read as such and the columns after it move one on, with a
// note; else `layout` stays as it is. `lines` stands before the first row.
void TakeFieldAfterDate(const BarLines& lines, FileLayout& layout, DateOrder order, const ReaderMessages& messages);

}  // namespace wvad
