#include "program/input/checked_read.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "system/paths/system_path.h"
#include "program/input/file_names.h"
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

std::optional<std::size_t> FileSize(const std::string& input) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(Utf8Path(input), error);
    if (error || size > std::numeric_limits<std::size_t>::max()) return std::nullopt;
    return static_cast<std::size_t>(size);
}

// The bytes from a stream's position to its end, if it is a regular file.
std::optional<std::size_t> BytesLeft(std::FILE* file) {
#if defined(_WIN32)
    struct _stati64 status{};
    if (_fstati64(Descriptor(file), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return std::nullopt;
    const auto at = _lseeki64(Descriptor(file), 0, SEEK_CUR);
#else
    struct stat status{};
    if (fstat(Descriptor(file), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    const auto at = lseek(Descriptor(file), 0, SEEK_CUR);
#endif
    if (at < 0 || at > status.st_size) return std::nullopt;
    return static_cast<std::size_t>(status.st_size - at);
}

// Line ends and forbidden bytes of the text read so far, counted as the
// parser will count them: LF, CR LF and a CR alone each end a line.
class ArrivalCheck {
public:
    explicit ArrivalCheck(const std::string& name) : name_(name) {}

    // Checks `piece`, the input's bytes from `base` on, which follow those
    // checked before; `last`: nothing follows.
    void Check(std::string_view piece, std::size_t base, bool last) {
        std::size_t i = at_ - base;
        if (at_ == 0 && piece.substr(0, 3) == "\xEF\xBB\xBF") i = lineStart_ = 3;
        const char* const text = piece.data();
        if (firstCrOpen_ && !piece.empty()) {
            lineEnd_ = piece[0] == '\n' ? '\n' : '\r';
            firstCrOpen_ = false;
        }
        while (i < piece.size()) {
            i = SkipPlainWords(text, i, piece.size(), seen_);
            if (i == piece.size()) break;
            const auto c = static_cast<unsigned char>(text[i]);
            const std::size_t at = base + i;
            seen_ |= c;
            if (c == '\n') {
                // LF, or the end of a CR LF that its CR ended.
                if (!(i > 0 ? text[i - 1] == '\r' : afterCr_)) NewLine(at);
                lineStart_ = at + 1;
                if (lineEnd_ == 0) lineEnd_ = '\n';
            } else if (c == '\r') {
                NewLine(at);
                // The file's line end is CR LF or a CR alone (an old Mac's), by the byte after its first CR.
                if (lineEnd_ == 0 && !firstCrOpen_) {
                    if (i + 1 < piece.size())
                        lineEnd_ = text[i + 1] == '\n' ? '\n' : '\r';
                    else
                        firstCrOpen_ = true;
                }
            } else if ((c < 0x20 && c != '\t') || c == 0x7f) {
                std::string what = "binary data: byte " + Shown(piece.substr(i, 1)) + " at column " +
                                   std::to_string(at - lineStart_ + 1) + "; not a text file?";
                if (c == 0) what += " (UTF-16 without a byte-order mark? try --encoding utf-16)";
                Fail(what);
            }
            ++i;
        }
        at_ = base + piece.size();
        if (!piece.empty()) afterCr_ = piece.back() == '\r';
        if (last && firstCrOpen_) {
            lineEnd_ = '\r';
            firstCrOpen_ = false;
        }
        if (at_ - lineStart_ > kMaxCsvLine)
            Fail("line is longer than " + std::to_string(kMaxCsvLine) + " bytes; not a bar file?");
    }

    // Every byte checked so far (after a byte-order mark) is ASCII.
    bool AllAscii() const { return (seen_ & 0x8080808080808080ull) == 0; }

    // The file's line end (0 while not known), and where the line still
    // open starts.
    char LineEnd() const { return lineEnd_; }
    std::size_t LineStart() const { return lineStart_; }
    // The rest of the text, or'ed together in `seen`, was found to pass.
    void Passed(std::uint64_t seen) { seen_ |= seen; }

private:
    // The line ends at `at`.
    void NewLine(std::size_t at) {
        if (at - lineStart_ > kMaxCsvLine)
            Fail("line is longer than " + std::to_string(kMaxCsvLine) + " bytes; not a bar file?");
        ++line_;
        lineStart_ = at + 1;
    }

    [[noreturn]] void Fail(const std::string& what) const {
        throw CsvError(name_ + ":" + std::to_string(line_) + ": " + what);
    }

    const std::string& name_;
    std::size_t at_ = 0;  // checked up to here
    std::size_t lineStart_ = 0;
    std::size_t line_ = 1;
    char lineEnd_ = 0;
    bool firstCrOpen_ = false;  // the first line end is a CR, the byte after it not read yet
    bool afterCr_ = false;      // the last byte checked is a CR
    std::uint64_t seen_ = 0;    // the bytes checked, or'ed together
};

// The same for UTF-16 text, by code units: each unit is one UTF-8 byte at
// least, so a line of more units than kMaxCsvLine would be too long decoded.
class Utf16ArrivalCheck {
public:
    explicit Utf16ArrivalCheck(const std::string& name) : name_(name) {}

    // `piece` as above; every piece but the last is of whole units.
    void Check(std::string_view piece, std::size_t base) {
        std::size_t i = at_ - base;
        if (at_ == 0 && piece.size() >= 2) {
            const auto a = static_cast<unsigned char>(piece[0]), b = static_cast<unsigned char>(piece[1]);
            big_ = a == 0xFE && b == 0xFF;
            if (big_ || (a == 0xFF && b == 0xFE)) i = 2;
        }
        for (; i + 2 <= piece.size(); i += 2) {
            const auto a = static_cast<unsigned char>(piece[i]), b = static_cast<unsigned char>(piece[i + 1]);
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
        at_ = base + i;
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

// A stream's bytes after its head, in blocks: joined once at its end, each
// block given back as it is copied, the stream is held at most once and a
// block over, rather than copied into ever larger room as it grows.
class StreamBlocks {
public:
    // Room for the next read of `bytes` bytes.
    char* Room(std::size_t bytes) {
        if (blocks_.empty() || blocks_.back().size() + bytes > kBlock) blocks_.emplace_back().reserve(kBlock);
        std::string& block = blocks_.back();
        block.resize(block.size() + bytes);
        return block.data() + block.size() - bytes;
    }
    // The last read gave `got` of the bytes asked for.
    void Got(std::size_t asked, std::size_t got) { blocks_.back().resize(blocks_.back().size() - asked + got); }

    void AppendTo(std::string& bytes) {
        std::size_t size = bytes.size();
        for (const std::string& block : blocks_) size += block.size();
        bytes.reserve(size);
        for (std::string& block : blocks_) {
            bytes += block;
            std::string().swap(block);
        }
        blocks_.clear();
    }

private:
    static constexpr std::size_t kBlock = 4 << 20;
    std::vector<std::string> blocks_;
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
    // Room for the whole file and the last read's piece at once: growing by
    // pieces would copy a large file many times over. Standard input may be
    // a file too, read from where it stands.
    const std::optional<std::size_t> given = standardInput ? BytesLeft(file) : FileSize(input);
    const bool sized = given && *given < bytes.max_size() - kChunk;
    const std::size_t size = sized ? *given : 0;
    if (sized) bytes.reserve(size + kChunk);
    bool inParts = !standardInput && WorthReadingInParts(kHead, size, threads);
    ArrivalCheck check(name);
    Utf16ArrivalCheck check16(name);
    bool utf16 = false, decided = false;
    bool head = !headDecided;  // the head has shown where the bars are
    StreamBlocks blocks;
    bool inBlocks = false;  // a stream of no known size, past its head
    std::size_t total = 0, checked = 0;
    while (true) {
        if (!inBlocks) bytes.resize(total + kChunk);
        char* const room = inBlocks ? blocks.Room(kChunk) : bytes.data() + total;
        errno = 0;
        const std::size_t got = std::fread(room, 1, kChunk, file);
        if (inBlocks)
            blocks.Got(kChunk, got);
        else
            bytes.resize(total + got);
        if (std::ferror(file)) {
            const int error = errno;
            throw UsageError(name + ": cannot read" + (standardInput ? " standard input" : "") +
                             (error != 0 ? ": " + ErrorText(error) : std::string()));
        }
        const bool last = got < kChunk;
        total += got;
        if (!decided && (total >= 2 || last)) {
            utf16 = LooksLikeUtf16(bytes, encoding);
            decided = true;
        }
        if (decided) {
            const std::string_view piece =
                inBlocks ? std::string_view(room, got) : std::string_view(bytes).substr(checked);
            // UTF-16 holds zero bytes in most characters: checked by code units.
            if (!utf16)
                check.Check(piece, checked, last);
            else if (total >= 2)
                check16.Check(piece, checked);
            checked = total;
        }
        if (!head) {
            head = headDecided(bytes, last);
            inBlocks = head && !sized;
        }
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
    blocks.AppendTo(bytes);
    if (ascii) *ascii = decided && !utf16 && check.AllAscii();
    return bytes;
}

}  // namespace wvad
