/*
 * Splits one line into fields in a single pass, led by a table that sorts the 256 byte values into
 * text, separator and control. Fields are normally views into the line itself. A quoted field with
 * doubled quotes is rebuilt in the splitter's own buffer, so its view lasts only until the next
 * Split. Faults come back as text, without a line number, for the caller to add.
 */
#include "program/input/fields.h"

#include <algorithm>

#include "program/input/shown_text.h"

namespace wvad {

namespace {

// In a tab file a tab must not count as blank, or empty fields would be swallowed.
bool IsBlank(char c, char separator) { return c == ' ' || (c == '\t' && separator != '\t'); }

std::string BinaryFault(std::string_view line, std::size_t at) {
    std::string fault = "binary data: byte " + Shown(line.substr(at, 1)) + " at column " + std::to_string(at + 1) +
                        "; not a text file?";
    // ASCII characters in UTF-16 have a zero byte each, hence the hint.
    if (line[at] == '\0') fault += " (UTF-16 without a byte-order mark? try --encoding utf-16)";
    return fault;
}

}  // namespace

char ChooseSeparator(std::string_view line) {
    const auto commas = std::count(line.begin(), line.end(), ',');
    const auto semicolons = std::count(line.begin(), line.end(), ';');
    const auto tabs = std::count(line.begin(), line.end(), '\t');
    // Tabs and semicolons must win outright; a tie falls to the comma: "a;b,c" gives ','.
    if (tabs > commas && tabs > semicolons) return '\t';
    return semicolons > commas ? ';' : ',';
}

std::size_t FirstControlByte(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if ((c < 0x20 && c != '\t') || c == 0x7f) return i;
    }
    return std::string_view::npos;
}

FieldSplitter::FieldSplitter(char separator) : separator_(separator) {
    for (unsigned c = 0; c < 0x20; ++c) kind_[c] = kControl;
    kind_['\t'] = kText;
    kind_[0x7f] = kControl;
    // Set last, so that a tab separator replaces the text mark given to tab above.
    kind_[static_cast<unsigned char>(separator)] = kSeparator;
}

bool FieldSplitter::Split(std::string_view line, std::vector<std::string_view>& fields, std::string& fault) {
    fields.clear();
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    const char* p = begin;
    bool unquotedReady = false;
    while (true) {
        while (p < end && IsBlank(*p, separator_)) ++p;
        if (p < end && *p == '"') {
            const char* const open = p++;
            const char* const first = p;
            bool doubled = false;
            while (true) {
                if (p >= end) {
                    fault = "unterminated quote at column " + std::to_string(open - begin + 1) + ": " +
                            Shown(std::string_view(open, static_cast<std::size_t>(end - open)));
                    return false;
                }
                // A separator inside quotes is plain content; only control bytes are refused.
                if (kind_[static_cast<unsigned char>(*p)] == kControl) {
                    fault = BinaryFault(line, static_cast<std::size_t>(p - begin));
                    return false;
                }
                if (*p == '"') {
                    if (p + 1 < end && p[1] == '"') {
                        doubled = true;
                        p += 2;
                        continue;
                    }
                    break;
                }
                ++p;
            }
            std::string_view field(first, static_cast<std::size_t>(p - first));
            ++p;  // the closing quote
            if (doubled) {
                // Room for the whole line at once, so earlier views stay valid.
                if (!unquotedReady) {
                    // Cleared once per line, at the first field that needs it. Clearing it for a
                    // later field would spoil the views of earlier ones.
                    unquoted_.clear();
                    unquoted_.reserve(line.size());
                    unquotedReady = true;
                }
                const std::size_t start = unquoted_.size();
                for (std::size_t i = 0; i < field.size(); ++i) {
                    unquoted_ += field[i];
                    // Quotes stand in pairs here, so the second is skipped: a""b becomes a"b.
                    if (field[i] == '"') ++i;
                }
                field = std::string_view(unquoted_).substr(start);
            }
            while (p < end && IsBlank(*p, separator_)) ++p;
            if (p < end && *p != separator_) {
                fault = "text after a closing quote at column " + std::to_string(p - begin + 1) + ": " +
                        Shown(std::string_view(open, static_cast<std::size_t>(end - open)));
                return false;
            }
            fields.push_back(field);
        } else {
            const char* const first = p;
            // Given a value for the case where the line has ended and the loop never reads the
            // table.
            std::uint8_t kind = kText;
            while (p < end && (kind = kind_[static_cast<unsigned char>(*p)]) == kText) ++p;
            if (p < end && kind == kControl) {
                fault = BinaryFault(line, static_cast<std::size_t>(p - begin));
                return false;
            }
            const char* last = p;
            while (last > first && IsBlank(last[-1], separator_)) --last;
            fields.emplace_back(first, static_cast<std::size_t>(last - first));
        }
        // The end is tested after a field, not before one, so "1,2," gives three fields, the last
        // empty, and an empty line gives one.
        if (p >= end) return true;
        ++p;  // the separator
    }
}

}  // namespace wvad
