#include "program/input/checked_read.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/paths/system_path.h"
#include "program/file_names.h"
#include "program/input/csv_bars.h"
#include "program/input/parallel_read.h"
#include "program/input/plain_words.h"
#include "program/input/shown_text.h"
#include "program/usage_error.h"

namespace wvad {

namespace {

constexpr std::size_t kChunk = 64 * 1024;
// Read and checked in turn before the rest of a large file is read in
// parts: a binary file is refused at its first bytes all the same.
constexpr std::size_t kHead = 16 * kChunk;

std::string ErrorText(int error) { return std::generic_category().message(error); }

int Descriptor(std::FILE* file) {
#if defined(_WIN32)
    return _fileno(file);
#else
    return fileno(file);
#endif
}

std::FILE* OpenForReading(const std::string& input) {
#if defined(_WIN32)
    return _wfopen(SystemPath(Utf8Path(input)).c_str(), L"rb");
#else
    return std::fopen(input.c_str(), "rb");
#endif
}

// Line ends and forbidden bytes of the text read so far, counted as the
// parser will count them.
class ArrivalCheck {
public:
    explicit ArrivalCheck(const std::string& name) : name_(name) {}

    // Checks bytes up to `end`, less a CR at the very end until its next
    // byte is known (unless `last`).
    void Check(std::string_view bytes, bool last) {
        if (at_ == 0 && bytes.substr(0, 3) == "\xEF\xBB\xBF") at_ = lineStart_ = 3;
        std::size_t end = bytes.size();
        if (!last && end > at_ && bytes[end - 1] == '\r') --end;
        const char* const text = bytes.data();
        while (at_ < end) {
            at_ = SkipPlainWords(text, at_, end, seen_);
            if (at_ == end) break;
            const auto c = static_cast<unsigned char>(text[at_]);
            seen_ |= c;
            if (c == '\n') {
                // LF, or the end of a CR LF that its CR ended.
                if (at_ == 0 || text[at_ - 1] != '\r') NewLine();
                lineStart_ = at_ + 1;
                if (lineEnd_ == 0) lineEnd_ = '\n';
            } else if (c == '\r') {
                // CR LF and a CR alone (an old Mac's line end) each end the line here.
                if (lineEnd_ == 0) lineEnd_ = at_ + 1 < bytes.size() && bytes[at_ + 1] == '\n' ? '\n' : '\r';
                NewLine();
            } else if ((c < 0x20 && c != '\t') || c == 0x7f) {
                std::string what = "binary data: byte " + Shown(bytes.substr(at_, 1)) + " at column " +
                                   std::to_string(at_ - lineStart_ + 1) + "; not a text file?";
                if (c == 0) what += " (UTF-16 without a byte-order mark? try --encoding utf-16)";
                Fail(what);
            }
            ++at_;
        }
        if (at_ - lineStart_ > kMaxCsvLine)
            Fail("line is longer than " + std::to_string(kMaxCsvLine) + " bytes; not a bar file?");
    }

    // Every byte checked so far (after a byte-order mark) is ASCII.
    bool AllAscii() const { return (seen_ & 0x8080808080808080ull) == 0; }

    // The file's line end (0 while none has been seen), and where the line
    // still open starts.
    char LineEnd() const { return lineEnd_; }
    std::size_t LineStart() const { return lineStart_; }
    // The rest of the text, or'ed together in `seen`, was found to pass.
    void Passed(std::uint64_t seen) { seen_ |= seen; }

private:
    // The line ends at `at_`.
    void NewLine() {
        if (at_ - lineStart_ > kMaxCsvLine)
            Fail("line is longer than " + std::to_string(kMaxCsvLine) + " bytes; not a bar file?");
        ++line_;
        lineStart_ = at_ + 1;
    }

    [[noreturn]] void Fail(const std::string& what) const {
        throw CsvError(name_ + ":" + std::to_string(line_) + ": " + what);
    }

    const std::string& name_;
    std::size_t at_ = 0;
    std::size_t lineStart_ = 0;
    std::size_t line_ = 1;
    char lineEnd_ = 0;  // decided at the first line end
    std::uint64_t seen_ = 0;  // the bytes checked, or'ed together
};

// The same for UTF-16 text, by code units: each unit is one UTF-8 byte at
// least, so a line of more units than kMaxCsvLine would be too long decoded.
class Utf16ArrivalCheck {
public:
    explicit Utf16ArrivalCheck(const std::string& name) : name_(name) {}

    void Check(std::string_view bytes) {
        if (at_ == 0) {
            const auto a = static_cast<unsigned char>(bytes[0]), b = static_cast<unsigned char>(bytes[1]);
            big_ = a == 0xFE && b == 0xFF;
            if (big_ || (a == 0xFF && b == 0xFE)) at_ = 2;
        }
        for (; at_ + 2 <= bytes.size(); at_ += 2) {
            const auto a = static_cast<unsigned char>(bytes[at_]), b = static_cast<unsigned char>(bytes[at_ + 1]);
            const unsigned unit = big_ ? (a << 8 | b) : (b << 8 | a);
            if (unit == '\n' || unit == '\r') {
                // CR LF is one line end, a CR alone or an LF alone another.
                line_ += unit == '\r' || !afterCr_;
                afterCr_ = unit == '\r';
                length_ = 0;
                continue;
            }
            afterCr_ = false;
            if ((unit < 0x20 && unit != '\t') || unit == 0x7f) {
                static constexpr char kHex[] = "0123456789ABCDEF";
                const std::string code = {'U', '+', '0', '0', kHex[unit >> 4], kHex[unit & 15]};
                Fail("binary data: character " + code + " at column " + std::to_string(length_ + 1) +
                     " of UTF-16 text; not a text file?");
            }
            if (++length_ > kMaxCsvLine)
                Fail("line is longer than " + std::to_string(kMaxCsvLine) + " bytes; not a bar file?");
        }
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw CsvError(name_ + ":" + std::to_string(line_) + ": " + what);
    }

    const std::string& name_;
    std::size_t at_ = 0;
    std::size_t length_ = 0;  // units in the line so far
    std::size_t line_ = 1;
    bool afterCr_ = false;  // the unit before was a CR
    bool big_ = false;
};

}  // namespace

std::string ReadCheckedBytes(const std::string& input, const std::string& name, TextEncoding encoding, bool* ascii,
                             int threads, const HeadCheck& headDecided) {
    const bool standardInput = input == "-";
    std::FILE* file = stdin;
    if (!standardInput) {
        std::error_code error;
        if (std::filesystem::is_directory(Utf8Path(input), error))
            throw UsageError(name + ": is a directory, not a bar file");
        file = OpenForReading(input);
        if (!file) throw UsageError(name + ": cannot open: " + ErrorText(errno));
    }
    struct Closer {
        std::FILE* file;
        bool owned;
        ~Closer() {
            if (owned) std::fclose(file);
        }
    } closer{file, !standardInput};

    std::string bytes;
    std::size_t size = 0;
    if (!standardInput) {
        // Room for the whole file and the last read's piece at once: growing
        // by pieces would copy a large file many times over.
        std::error_code error;
        const std::uintmax_t given = std::filesystem::file_size(Utf8Path(input), error);
        if (!error && given < bytes.max_size() - kChunk) {
            size = static_cast<std::size_t>(given);
            bytes.reserve(size + kChunk);
        }
    }
    bool inParts = !standardInput && WorthReadingInParts(kHead, size, threads);
    ArrivalCheck check(name);
    Utf16ArrivalCheck check16(name);
    bool utf16 = false, decided = false;
    bool head = !headDecided;  // the head has shown where the bars are
    while (true) {
        const std::size_t had = bytes.size();
        bytes.resize(had + kChunk);
        errno = 0;
        const std::size_t got = std::fread(bytes.data() + had, 1, kChunk, file);
        bytes.resize(had + got);
        if (std::ferror(file)) {
            const int error = errno;
            throw UsageError(name + ": cannot read" + (standardInput ? " standard input" : "") +
                             (error != 0 ? ": " + ErrorText(error) : std::string()));
        }
        const bool last = got < kChunk;
        if (!decided && (bytes.size() >= 2 || last)) {
            utf16 = LooksLikeUtf16(bytes, encoding);
            decided = true;
        }
        // UTF-16 holds zero bytes in most characters: checked by code units.
        if (decided && utf16 && bytes.size() >= 2) check16.Check(bytes);
        if (decided && !utf16) check.Check(bytes, last);
        if (!head) head = headDecided(bytes, last);
        if (last) break;
        if (inParts && head && decided && !utf16 && bytes.size() >= kHead && check.LineEnd() != 0) {
            inParts = false;
            RestOfFile rest{Descriptor(file), size, threads, check.LineEnd(), check.LineStart(), kMaxCsvLine};
            // Else the rest is read here in turn: the stream's own position is where it was.
            if (const auto seen = ReadRestInParts(bytes, rest)) {
                check.Passed(*seen);
                break;
            }
        }
    }
    if (ascii) *ascii = decided && !utf16 && check.AllAscii();
    return bytes;
}

}  // namespace wvad
