// The rest of a large file read on several threads, each into its own slice
// of the buffer and looked over as it arrives (arrival_scan.h): the copying
// from the system's cache, the page faults of the fresh buffer and the
// looking over are shared out rather than done in turn on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace wvad {

struct RestOfFile {
    int Descriptor = -1;  // open for reading; its offset is left alone
    std::size_t End = 0;  // the file's size when it was opened
    int Threads = 1;
    char LineEnd = '\n';         // the file's line end, known from the bytes before
    std::size_t LineStart = 0;   // where the line open at bytes.size() starts
    std::size_t LongestLine = 0;
};

// Appends the file's bytes from bytes.size() to `rest.End`. The bytes
// or'ed together when they all arrived, the file ends there and the
// quick look found nothing to doubt; otherwise nothing, `bytes` as it was,
// and the caller reads and checks the rest in turn, as the bytes before.
std::optional<std::uint64_t> ReadRestInParts(std::string& bytes, const RestOfFile& rest);

// Whether a file of `size` bytes, `read` of them read, is worth it.
bool WorthReadingInParts(std::size_t read, std::size_t size, int threads);

}  // namespace wvad
