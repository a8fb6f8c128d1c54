// A quick look over a slice of a bar file for anything the arrival check
// would refuse: a control byte, or a line that might be too long. The
// slices of a large file are looked over on several threads; only a file
// with a doubt about any of them is checked again byte by byte, which words
// the fault and counts its line exactly as reading it in one go does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace wvad {

struct SliceScan {
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    bool Plain = true;            // no control byte but tabs and line ends
    std::uint64_t Seen = 0;       // every byte or'ed in, to tell ASCII
    std::size_t FirstEnd = kNone;  // where the first and last `lineEnd` bytes are
    std::size_t LastEnd = kNone;
    std::size_t LongestGap = 0;  // the most bytes between two of them
};

// Stops at the first control byte other than a tab, CR or LF.
SliceScan ScanSlice(std::string_view slice, char lineEnd);

// True when the slices, one after another from `at` to `end` and each of
// `sliceBytes` but the last, hold no control byte and no run longer than
// `longestLine` without a `lineEnd` byte, counting from `lineStart` (the
// start of the line open at `at`).
bool SlicesPass(std::span<const SliceScan> scans, std::size_t at, std::size_t sliceBytes, std::size_t end,
                std::size_t lineStart, std::size_t longestLine);

}  // namespace wvad
