// The bytes of one input, checked while they arrive: a binary file or one
// without line ends is refused at its first bytes, not after reading it all.
#pragma once

#include <string>

#include "program/input/text_encoding.h"

namespace wvad {

// `input` is a path or "-" for standard input; `name` labels messages.
// Raises CsvError for binary data or an endless line (with the line), and
// UsageError when the input cannot be opened or read. `ascii`, if given, is
// set when every byte after a byte-order mark is ASCII (so valid UTF-8).
// `threads`: how many threads a large file may be read on.
std::string ReadCheckedBytes(const std::string& input, const std::string& name, TextEncoding encoding,
                             bool* ascii = nullptr, int threads = 1);

}  // namespace wvad
