// Where a bar file keeps its bars: the header (found among the first few
// lines, below any title lines) or, with --columns by position, the first
// line as a header or as a bar; the separator; which fields hold the time
// and the five values; and the labels the messages call the columns by.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "program/input/bar_lines.h"
#include "program/input/fields.h"
#include "program/input/header_roles.h"
#include "program/input/reader_messages.h"
#include "program/input/reader_settings.h"

namespace wvad {

// A title line or two may stand above the header: it is looked for on this
// many of the first lines that are not blank.
inline constexpr std::size_t kHeaderSearch = 5;
// A market-data library's download writes two rows of its header below it.
inline constexpr std::size_t kHeaderRowsBelow = 2;

// The five values of a bar, in the order the reader reads them.
enum BarValue : std::size_t { kOpen, kHigh, kLow, kClose, kVolume, kBarValues };

struct FileLayout {
    FieldSplitter Splitter;                       // the file's separator
    std::size_t Width = 0;                        // fields in each row
    std::size_t HeaderLine = 0;                   // 0: no header, the bars begin on the first line
    bool WiderThanHeader = false;                 // the rows hold more fields than the header names
    std::string TitleLines;                       // "1, 2": lines above the header, skipped
    std::vector<std::string> Labels;              // each column's: "High", or "column 3 (High)" by position
    std::vector<std::size_t> TimeColumns;         // the time, or the date and the time of day
    std::string TimeJoiner = " ";                 // between those two: ", " where a date's own comma split it
    std::array<std::size_t, kBarValues> Value{};  // each value's column
    std::string TickVolumeIgnored;                // a tick-volume column beside the volume
    std::size_t TickVolumeColumn = kNoColumn;     // that column
    std::vector<std::string> Notes;               // what the header's shape tells the person
    // Where a rule chose among candidates, for --verbose: "units; passed
    // over \"Volumen\" (generic)" and the like, for the time and each value.
    std::string TimeChoice;
    std::array<std::string, kBarValues> ValueChoice;

    // "Date", or "Date/Time" for a date and a time of day; "Date" for a
    // date its comma split.
    std::string TimeLabel() const;
    const std::string& ValueLabel(BarValue value) const { return Labels[Value[value]]; }
};

// Reads the lines up to the first row, and leaves `lines` before it. Raises
// CsvError when no line is a header that names every part.
FileLayout FindLayout(BarLines& lines, const ReaderSettings& settings, const ReaderMessages& messages);

}  // namespace wvad
