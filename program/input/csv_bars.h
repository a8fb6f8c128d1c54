// Bars from the text of a bar file, in the shapes that charting terminals,
// brokers, exchanges, data sites and spreadsheets export.
//
// The parser reads from memory and does no I/O, so it can be driven by a
// file reader, standard input or a fuzzer alike. Every fault in the text is a
// CsvError whose message names the source, the line and the field.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "program/input/reader_settings.h"
#include "program/input/time_texts.h"
#include "program/input/bar.h"

namespace wvad {

class CsvError : public std::runtime_error {
public:
    explicit CsvError(const std::string& what, std::size_t line = 0) : std::runtime_error(what), Line(line) {}
    // The line a refusal stopped at, every line before it read; 0 where the
    // file is refused as a whole.
    std::size_t Line;
};

// A row that cannot be read as a bar (too few fields, no time, a value that
// is no number): what --skip-bad-rows skips.
class UnreadableRow : public CsvError {
public:
    UnreadableRow(const std::string& what, std::size_t line, bool value) : CsvError(what, line), Value(value) {}
    bool Value;  // a value is no number (rather than the row's fields or time)
};

struct BarFile {
    std::vector<Bar> Bars;       // oldest first
    TimeTexts Times;                 // each bar's time as it was written
    // Each bar's fraction of a second (its Time is whole seconds), in
    // nanoseconds; empty where every one is 0.
    std::vector<std::uint32_t> Nanos;
    bool Zoned = false;              // the times carry a zone (Z, +08:00, GMT-0500): instants in UTC
    std::string HowRead;             // encoding, separator, columns, ...: for --verbose
    std::vector<std::string> Notes;  // warnings and notes, one line each, naming the file
};

// Longest line accepted; anything longer is not a bar row.
inline constexpr std::size_t kMaxCsvLine = 64 * 1024;

// `text` is UTF-8 (a byte-order mark is skipped); `name` labels messages
// ("bars.csv:17: ..."). Raises CsvError.
BarFile ParseBarCsv(std::string_view text, std::string_view name, const ReaderSettings& settings = {});

}  // namespace wvad
