#include "program/input/arrival_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace wvad {

SliceScan ScanSlice(std::string_view slice, char lineEnd) {
    SliceScan scan;
    const char* const text = slice.data();
    const std::size_t size = slice.size();
    std::size_t at = 0;
    while (at < size) {
        // Eight bytes at a time while none is below a space or DEL.
        if (at + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, text + at, 8);
            constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
            const std::uint64_t below20 = (word - kOnes * 0x20) & ~word & kHigh;
            const std::uint64_t is7f = ((word ^ (kOnes * 0x7f)) - kOnes) & ~(word ^ (kOnes * 0x7f)) & kHigh;
            scan.Seen |= word;
            const std::uint64_t found = below20 | is7f;
            if (found == 0) {
                at += 8;
                continue;
            }
            if constexpr (std::endian::native == std::endian::little) at += std::countr_zero(found) / 8;
        }
        const auto c = static_cast<unsigned char>(text[at]);
        scan.Seen |= c;
        if (c == static_cast<unsigned char>(lineEnd)) {
            if (scan.LastEnd == SliceScan::kNone)
                scan.FirstEnd = at;
            else
                scan.LongestGap = std::max(scan.LongestGap, at - scan.LastEnd - 1);
            scan.LastEnd = at;
        } else if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7f) {
            scan.Plain = false;
            return scan;
        }
        ++at;
    }
    return scan;
}

bool SlicesPass(std::span<const SliceScan> scans, std::size_t at, std::size_t sliceBytes, std::size_t end,
                std::size_t lineStart, std::size_t longestLine) {
    for (std::size_t k = 0; k < scans.size(); ++k) {
        const SliceScan& scan = scans[k];
        if (!scan.Plain || scan.LongestGap > longestLine) return false;
        if (scan.FirstEnd == SliceScan::kNone) continue;
        const std::size_t start = at + k * sliceBytes;
        if (start + scan.FirstEnd - lineStart > longestLine) return false;
        lineStart = start + scan.LastEnd + 1;
    }
    return end - lineStart <= longestLine;
}

}  // namespace wvad
