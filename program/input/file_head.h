// The head of a bar file: its lines down to the first row below the header.
// The reader decides where the bars are from the head before it reads on,
// so that a file, standard input, a pipe or a device and bytes in memory are
// refused alike, at the same piece and with the same words, and an endless
// stream that is no bar file is refused without being held whole.
#pragma once

#include <cstddef>
#include <string_view>

#include "program/input/reader_settings.h"

namespace wvad {

// The head is looked at after each piece of this many bytes.
inline constexpr std::size_t kHeadPiece = 64 * 1024;
// At most this many bytes of an input before the first row below its header.
inline constexpr std::size_t kMaxHead = 2 << 20;

// Whether `bytes`, the first pieces of an input (`whole`: all of it), show
// where its bars are: a header found (or, by position, the first line) with a
// row below it. Raises CsvError for a fault in the head that no later byte can
// change, and for a head of kMaxHead bytes that shows nothing yet. `name`
// labels the messages.
bool HeadDecided(std::string_view bytes, bool whole, std::string_view name, const ReaderSettings& settings);

// The same for an input held in memory, looked at piece by piece as a file's
// head is as it arrives.
void CheckHead(std::string_view bytes, std::string_view name, const ReaderSettings& settings);

}  // namespace wvad
