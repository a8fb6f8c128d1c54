// Bars from CSV text as charting and trading tools export it.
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

#include "sysfuncs/host_bar.h"

class CsvError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct BarFile {
    std::vector<HostBar> Bars;
    std::vector<std::string> Times;  // each bar's time as it was written
};

// Longest line accepted; anything longer is not a bar row.
inline constexpr std::size_t kMaxCsvLine = 64 * 1024;

// `name` only labels messages ("bars.csv:17: ..."). Raises CsvError.
BarFile ParseBarCsv(std::string_view text, std::string_view name);
