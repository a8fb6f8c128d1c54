/*
 * Measures each slice on its own, then joins the measurements in slice order. A scan knows only
 * the gaps between its own line ends, so SlicesPass works out the lines that cross from one slice
 * into the next.
 */
#include "program/input/arrival_scan.h"

#include <algorithm>

#include "program/input/plain_words.h"

namespace wvad {

SliceScan ScanSlice(std::string_view slice, char lineEnd) {
    SliceScan scan;
    const char* const text = slice.data();
    const std::size_t size = slice.size();
    std::size_t at = 0;
    while (at < size) {
        at = SkipPlainWords(text, at, size, scan.Seen);
        if (at == size) break;
        const auto c = static_cast<unsigned char>(text[at]);
        scan.Seen |= c;
        if (c == static_cast<unsigned char>(lineEnd)) {
            // Ends at offsets 4 and 10 leave a gap of 5, the bytes strictly between them.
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
        // With no line end in the slice lineStart stays put, so a line spanning several slices is
        // measured whole at the next end, or at `end`.
        if (scan.FirstEnd == SliceScan::kNone) continue;
        const std::size_t start = at + k * sliceBytes;
        if (start + scan.FirstEnd - lineStart > longestLine) return false;
        lineStart = start + scan.LastEnd + 1;
    }
    return end - lineStart <= longestLine;
}

}  // namespace wvad
