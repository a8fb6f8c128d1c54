/*
 * Picks the line end when the cursor is built, and answers questions about the text still ahead of
 * it. After a last line without a line end at_ is one past the text, so these methods clamp it
 * before use.
 */
#include "program/input/bar_lines.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "program/input/fields.h"
#include "program/input/on_threads.h"

namespace wvad {

namespace {

// Below this a thread costs more than it saves.
constexpr std::size_t kLeastSearchPiece = 4 << 20;

}  // namespace

BarLines::BarLines(std::string_view text, const ReaderMessages& messages) : text_(text), messages_(&messages) {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") text_.remove_prefix(3);
    const std::size_t end = text_.find_first_of("\r\n");
    // The first line break decides for the whole text: "a\rb" gives CR, while "a\r\nb" gives LF
    // and Next drops the CR left on each line.
    lineEnd_ =
        end != std::string_view::npos && text_[end] == '\r' && (end + 1 >= text_.size() || text_[end + 1] != '\n')
            ? '\r'
            : '\n';
}

bool BarLines::RestIsBlank() const {
    for (std::size_t i = std::min(at_, text_.size()); i < text_.size(); ++i)
        if (text_[i] != ' ' && text_[i] != '\t' && text_[i] != '\r' && text_[i] != '\n') return false;
    return true;
}

bool BarLines::RestHolds(char c, int threads) const {
    const std::string_view rest = text_.substr(std::min(at_, text_.size()));
    const std::size_t pieces = PieceCount(rest.size(), kLeastSearchPiece, threads);
    // The added one rounds up so that the pieces cover everything: 10 bytes in 3 pieces are
    // searched as 4, 4 and 2.
    const std::size_t pieceBytes = rest.size() / pieces + 1;
    std::atomic<bool> found{false};
    OnThreads(pieces, threads, [&](std::size_t k) {
        if (found.load(std::memory_order_relaxed)) return;
        const std::string_view piece = rest.substr(std::min(k * pieceBytes, rest.size()), pieceBytes);
        if (piece.find(c) != std::string_view::npos) found.store(true, std::memory_order_relaxed);
    });
    return found.load();
}

std::size_t BarLines::LinesLeft() const {
    // Counts from one for a last line without a line end, so a text that ends in one gives a line
    // too many, which does no harm when reserving.
    std::size_t lines = 1;
    for (const char *p = text_.data() + std::min(at_, text_.size()), *end = text_.data() + text_.size();
         (p = static_cast<const char*>(std::memchr(p, lineEnd_, static_cast<std::size_t>(end - p)))) != nullptr; ++p)
        ++lines;
    return lines;
}

void BarLines::CheckText() const {
    const std::size_t at = FirstControlByte(line_);
    if (at == std::string_view::npos) return;
    // The splitter words a control byte's fault, with its column.
    std::string fault;
    std::vector<std::string_view> ignored;
    FieldSplitter(',').Split(line_.substr(0, at + 1), ignored, fault);
    messages_->Fail(number_, fault);
}

}  // namespace wvad
