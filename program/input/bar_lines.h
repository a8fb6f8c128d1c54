// The text of a bar file as numbered lines: a byte-order mark skipped, the
// file's own line end (LF, CRLF or a lone CR) and no line longer than
// kMaxCsvLine. A cursor over the text, cheap to copy: a stage that looks
// ahead reads a copy and leaves the reader where it was.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "program/input/csv_bars.h"
#include "program/input/reader_messages.h"

namespace wvad {

// Without the spaces and tabs around it.
inline std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

inline bool IsBlankLine(std::string_view line) { return TrimBlanks(line).empty(); }

class BarLines {
public:
    // `messages` words the faults of a line; it outlives the cursor.
    BarLines(std::string_view text, const ReaderMessages& messages);

    // Steps to the next line; false at the end of the text. Raises CsvError
    // for a line too long.
    bool Next() {
        if (at_ >= text_.size()) return false;
        ++number_;
        const void* found = std::memchr(text_.data() + at_, lineEnd_, text_.size() - at_);
        const std::size_t end =
            found ? static_cast<std::size_t>(static_cast<const char*>(found) - text_.data()) : text_.size();
        line_ = text_.substr(at_, end - at_);
        start_ = at_;
        at_ = end + 1;
        if (lineEnd_ == '\n' && !line_.empty() && line_.back() == '\r') line_.remove_suffix(1);
        if (line_.size() > kMaxCsvLine) messages_->LineTooLong(number_);
        return true;
    }
    // Back to before the line that Next gave last.
    void Back() {
        at_ = start_;
        --number_;
    }

    std::string_view Line() const { return line_; }
    std::size_t Number() const { return number_; }  // 1-based; 0 before the first
    bool CrLineEnds() const { return lineEnd_ == '\r'; }

    // The line ends the text without a line end.
    bool Unterminated() const { return at_ > text_.size(); }
    // After the line only blanks and line ends, if anything.
    bool RestIsBlank() const;
    // `c` somewhere after the line, looked for on up to `threads` threads.
    bool RestHolds(char c, int threads = 1) const;
    // Lines from here to the end at most, to reserve room for.
    std::size_t LinesLeft() const;

    // Where the next line starts, and where the first line end at or after
    // `at` leaves off (the end of the text if none).
    std::size_t At() const { return at_; }
    std::size_t Size() const { return text_.size(); }
    std::size_t NextLineStart(std::size_t at) const {
        if (at >= text_.size()) return text_.size();
        const void* found = std::memchr(text_.data() + at, lineEnd_, text_.size() - at);
        return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text_.data()) + 1 : text_.size();
    }
    // A cursor over the lines from `from` to `to` alone (both line starts),
    // numbered from 1 again.
    BarLines Part(std::size_t from, std::size_t to) const {
        BarLines part = *this;
        part.text_ = text_.substr(0, to);
        part.at_ = part.start_ = from;
        part.number_ = 0;
        part.line_ = {};
        return part;
    }

    // Raises the binary-data fault if the line holds a control byte.
    void CheckText() const;

private:
    std::string_view text_;
    const ReaderMessages* messages_;
    char lineEnd_ = '\n';
    std::size_t at_ = 0;     // where the next line starts
    std::size_t start_ = 0;  // where the line starts
    std::size_t number_ = 0;
    std::string_view line_;
};

}  // namespace wvad
