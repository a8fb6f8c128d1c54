// One bar file read as wvad reads its inputs: the bytes checked as they
// arrive, decoded to UTF-8 and parsed.
#pragma once

#include <string>

#include "program/input/csv_bars.h"
#include "program/input/reader_settings.h"

namespace wvad {

// `input` is a path or "-"; `name` labels messages. BarFile::HowRead says how
// it was read, BarFile::Notes what the person should know. Raises CsvError
// (a fault in the file, with its line) or UsageError (cannot open or read).
BarFile ReadBarFile(const std::string& input, const std::string& name, const ReaderSettings& settings);

// The same from bytes in memory.
BarFile ReadBarBytes(std::string bytes, const std::string& name, const ReaderSettings& settings);

}  // namespace wvad
