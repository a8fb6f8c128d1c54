#include "program/input/line_ends.h"

#include <algorithm>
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
// across two pieces is counted in the first (`after` is the next byte).
EndCounts Count(const unsigned char* text, std::size_t size, unsigned char after) {
    EndCounts counts;
    if (size == 0) return counts;
    std::size_t cr = 0, lf = 0, crlf = 0;
    // In runs of 255 bytes, whose counts fit a byte: the widest the loop can go.
    for (std::size_t from = 0; from + 1 < size; from += 255) {
        const std::size_t to = std::min(from + 255, size - 1);
        unsigned char runCr = 0, runLf = 0, runCrLf = 0;
        for (std::size_t i = from; i < to; ++i) {
            runCr += text[i] == '\r';
            runLf += text[i] == '\n';
            runCrLf += (text[i] == '\r') & (text[i + 1] == '\n');
        }
        cr += runCr;
        lf += runLf;
        crlf += runCrLf;
    }
    const unsigned char last = text[size - 1];
    counts.Cr = cr + (last == '\r');
    counts.Lf = lf + (last == '\n');
    counts.CrLf = crlf + ((last == '\r') & (after == '\n'));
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
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        const EndCounts counts = Count(bytes + from, to - from, to < text.size() ? bytes[to] : 0);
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
        if (std::none_of(out.Kinds.begin(), out.Kinds.end(), [&](const LineEndKind& k) { return k.Name == kind; }))
            out.Kinds.push_back({line, kind});
        out.Text += '\n';
        at = end + (kind == "CR LF" ? 2 : 1);
        ++line;
    }
    return out;
}

}  // namespace wvad
