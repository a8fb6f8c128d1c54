#include "program/input/line_ends.h"

#include <atomic>
#include <cstring>

#include "program/input/on_threads.h"

namespace wvad {

namespace {

// Below this a thread costs more than it saves.
constexpr std::size_t kLeastPiece = 4 << 20;

struct EndCounts {
    std::size_t Cr = 0, Lf = 0, CrLf = 0;
};

// Counted without a branch a byte, so that the loop is one the compiler can
// widen: the usual CR LF file costs a pass at memory speed. A CR LF split
// across two pieces is counted in the first.
EndCounts Count(const char* text, std::size_t size, char after) {
    EndCounts counts;
    for (std::size_t i = 0; i < size; ++i) {
        const bool cr = text[i] == '\r';
        const char next = i + 1 < size ? text[i + 1] : after;
        counts.Cr += cr;
        counts.Lf += text[i] == '\n';
        counts.CrLf += cr & (next == '\n');
    }
    return counts;
}

bool Mixed(std::string_view text, int threads) {
    const bool anyCr = std::memchr(text.data(), '\r', text.size()) != nullptr;
    if (!anyCr || std::memchr(text.data(), '\n', text.size()) == nullptr) return false;
    const std::size_t pieces = PieceCount(text.size(), kLeastPiece, threads);
    const std::size_t pieceBytes = text.size() / pieces + 1;
    std::atomic<std::size_t> cr{0}, lf{0}, crlf{0};
    OnThreads(pieces, threads, [&](std::size_t k) {
        const std::size_t from = std::min(k * pieceBytes, text.size());
        const std::size_t to = std::min(from + pieceBytes, text.size());
        const EndCounts counts = Count(text.data() + from, to - from, to < text.size() ? text[to] : '\0');
        cr += counts.Cr;
        lf += counts.Lf;
        crlf += counts.CrLf;
    });
    // One kind only: every CR before an LF and every LF after a CR (CR LF),
    // or no CR or no LF at all (seen above).
    return !(cr == crlf && lf == crlf);
}

std::string_view EndAt(std::string_view text, std::size_t at) {
    if (text[at] == '\n') return "LF";
    return at + 1 < text.size() && text[at + 1] == '\n' ? "CR LF" : "a CR alone";
}

}  // namespace

std::optional<MixedLineEnds> UnmixLineEnds(std::string_view text, int threads) {
    if (!Mixed(text, threads)) return std::nullopt;
    MixedLineEnds out;
    out.Text.reserve(text.size());
    std::size_t line = 1;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
        out.Text.append(text.substr(at, end - at));
        if (end == text.size()) break;
        const std::string_view kind = EndAt(text, end);
        if (out.FirstEnd.empty()) {
            out.FirstEnd = kind;
        } else if (out.FirstLine == 0 && kind != out.FirstEnd) {
            out.FirstLine = line;
            out.OtherEnd = kind;
        }
        out.Text += '\n';
        at = end + (kind == "CR LF" ? 2 : 1);
        ++line;
    }
    return out;
}

}  // namespace wvad
