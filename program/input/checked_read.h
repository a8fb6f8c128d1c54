// The bytes of one input, checked while they arrive: a binary file or one
// without line ends is refused at its first bytes, not after reading it all.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "program/input/text_encoding.h"

namespace wvad {

// `input` is a path or "-" for standard input; `name` labels messages.
// Raises CsvError for binary data or an endless line (with the line), and
// UsageError when the input cannot be opened or read. `ascii`, if given, is
// set when every byte after a byte-order mark is ASCII (so valid UTF-8).
// `threads`: how many threads a large file may be read on.
// `headDecided`, if given, is asked after each piece whether the bytes so far
// (`whole`: all there are) show where the bars are, and may raise to refuse
// the input there; the rest is read once it says so.
using HeadCheck = std::function<bool(std::string_view bytes, bool whole)>;
std::string ReadCheckedBytes(const std::string& input, const std::string& name, TextEncoding encoding,
                             bool* ascii = nullptr, int threads = 1, const HeadCheck& headDecided = {});

}  // namespace wvad
