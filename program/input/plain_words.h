// Skipping text eight bytes at a time while it holds no control byte: the
// arrival check and the threads' scan of a slice look for the same bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace wvad {

// From `at`, past every whole word of eight bytes before `end` with no byte
// below a space and no DEL, to the first such byte (the lowest byte flagged
// is exact: a borrow only runs upwards), or to where fewer than eight bytes
// are left. Each word looked at is or'ed into `seen`, whose high bits then
// tell whether a byte was not ASCII.
inline std::size_t SkipPlainWords(const char* text, std::size_t at, std::size_t end, std::uint64_t& seen) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    while (at + 8 <= end) {
        std::uint64_t word;
        std::memcpy(&word, text + at, 8);
        seen |= word;
        const std::uint64_t below20 = (word - kOnes * 0x20) & ~word & kHigh;
        const std::uint64_t is7f = ((word ^ (kOnes * 0x7f)) - kOnes) & ~(word ^ (kOnes * 0x7f)) & kHigh;
        const std::uint64_t found = below20 | is7f;
        if (found != 0) {
            if constexpr (std::endian::native == std::endian::little) at += std::countr_zero(found) / 8;
            return at;
        }
        at += 8;
    }
    return at;
}

}  // namespace wvad
