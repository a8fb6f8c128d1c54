/*
 * Turns CSV text into bars in one forward pass, stopping at the first fault with a CsvError.
 * Parser::Run takes the first non-blank line as the header, picks the separator from it and maps
 * columns to roles; each later non-blank line is split and goes through ReadRow, which checks it
 * before it is appended. The position, current line and line number are shared state that NextLine
 * advances and Fail uses for messages. MapColumns must run before any row, since ReadRow and
 * Number index through the tables it fills.
 */
#include "input/csv_bars.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "input/bar_time.h"

namespace {

// kCount must stay last: it sizes the table that maps a role to its column.
enum class Role { Time, Date, Clock, Open, High, Low, Close, Volume, kCount };
constexpr auto kRoles = static_cast<std::size_t>(Role::kCount);

// Changes ASCII letters only, so the result does not depend on the locale and bytes of multibyte
// text stay as they are.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The offending text as a message can show it: quoted, control bytes
// escaped, cut short when long.
std::string Shown(std::string_view text) {
    // The limit counts bytes of the input, so escapes can make the shown text longer.
    constexpr std::size_t kShown = 60;
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
    if (text.size() > kShown) out += "...";
    return out;
}

std::optional<Role> RoleOf(std::string_view header) {
    const std::string name = Lower(Trim(header));
    if (name == "datetime" || name == "timestamp") return Role::Time;
    if (name == "date") return Role::Date;
    // A column headed time may be just the clock half of a date, so it gets its own role and
    // MapColumns decides how to use it.
    if (name == "time") return Role::Clock;
    if (name == "open") return Role::Open;
    if (name == "high") return Role::High;
    if (name == "low") return Role::Low;
    if (name == "close") return Role::Close;
    if (name == "volume" || name == "vol") return Role::Volume;
    return std::nullopt;
}

// Parses one text once. It holds views of the text and the name, so both must outlive it, and at_
// only moves forward, so Run cannot be repeated.
class Parser {
public:
    Parser(std::string_view text, std::string_view name) : text_(text), name_(name) {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") text_.remove_prefix(3);  // UTF-8 byte-order mark
    }

    BarFile Run() {
        std::vector<std::string> header;
        while (NextLine()) {
            if (Trim(line_).empty()) continue;
            separator_ = ChooseSeparator(line_);
            header = Split(line_);
            break;
        }
        // Split gives at least one field for any line, so an empty header means that no non-blank
        // line was found.
        if (header.empty()) throw CsvError(std::string(name_) + ": empty file, no header row");
        MapColumns(header);

        BarFile file;
        while (NextLine()) {
            if (Trim(line_).empty()) continue;
            ReadRow(Split(line_), header.size(), file);
        }
        if (file.Bars.empty()) throw CsvError(std::string(name_) + ": no bars after the header");
        return file;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw CsvError(std::string(name_) + ":" + std::to_string(lineNumber_) + ": " + what);
    }

    bool NextLine() {
        if (at_ >= text_.size()) return false;
        ++lineNumber_;
        // find gives npos for a last line without a newline; min turns that into the end of the
        // text.
        const std::size_t end = std::min(text_.find('\n', at_), text_.size());
        line_ = text_.substr(at_, end - at_);
        // After an unterminated last line at_ is one past text_.size(), which ReadRow uses to hint
        // at truncation: for "a\nb", 3 bytes long, end is 3 and at_ becomes 4.
        at_ = end + 1;
        if (!line_.empty() && line_.back() == '\r') line_.remove_suffix(1);
        if (line_.size() > kMaxCsvLine)
            Fail("line is longer than " + std::to_string(kMaxCsvLine) + " bytes; not a bar file?");
        for (std::size_t i = 0; i < line_.size(); ++i) {
            const auto c = static_cast<unsigned char>(line_[i]);
            // Tab is the one control byte allowed; a carriage return inside a line fails here,
            // since only one at the end was removed.
            if ((c < 0x20 && c != '\t') || c == 0x7f)
                Fail("binary data: byte " + Shown(line_.substr(i, 1)) + " at column " + std::to_string(i + 1) +
                     "; not a text file?");
        }
        return true;
    }

    static char ChooseSeparator(std::string_view header) {
        const auto commas = std::count(header.begin(), header.end(), ',');
        const auto semicolons = std::count(header.begin(), header.end(), ';');
        // A tie, including a header with neither mark, goes to the comma.
        return semicolons > commas ? ';' : ',';
    }

    // One line's fields; a field may be quoted, with "" for a quote inside.
    std::vector<std::string> Split(std::string_view line) const {
        std::vector<std::string> fields;
        std::size_t i = 0;
        while (true) {
            std::string field;
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
            if (i < line.size() && line[i] == '"') {
                const std::size_t open = i++;
                while (true) {
                    if (i >= line.size())
                        Fail("unterminated quote at column " + std::to_string(open + 1) + ": " +
                             Shown(line.substr(open)));
                    if (line[i] == '"') {
                        // With "a""b" the inner pair yields one quote and the loop goes on, so the
                        // field is a"b.
                        if (i + 1 < line.size() && line[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    field += line[i++];
                }
                while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
                if (i < line.size() && line[i] != separator_)
                    Fail("text after a closing quote at column " + std::to_string(i + 1) + ": " +
                         Shown(line.substr(open)));
            } else {
                const std::size_t end = std::min(line.find(separator_, i), line.size());
                // Blanks around an unquoted field are dropped, while those inside quotes are kept.
                field = Trim(line.substr(i, end - i));
                i = end;
            }
            fields.push_back(std::move(field));
            if (i >= line.size()) return fields;
            // Stepping over a separator at the end of the line leaves one more pass, so "a," gives
            // two fields, the second empty.
            ++i;  // the separator
        }
    }

    void MapColumns(const std::vector<std::string>& header) {
        column_.fill(kNone);
        for (std::size_t i = 0; i < header.size(); ++i) {
            const auto role = RoleOf(header[i]);
            // An unknown column is ignored but still counts towards the width that every row must
            // have.
            if (!role) continue;
            auto& slot = column_[static_cast<std::size_t>(*role)];
            // Two spellings of one role clash too, such as Vol beside Volume.
            if (slot != kNone)
                Fail("column " + Shown(header[i]) + " appears twice (columns " + std::to_string(slot + 1) +
                     " and " + std::to_string(i + 1) + ")");
            slot = i;
        }
        header_ = header;
        // A Date column with a separate Time column is one time, "date time".
        if (Has(Role::Time)) {
            // A full time column wins: Date or Time columns beside it are not read.
            timeColumns_ = {column_[static_cast<std::size_t>(Role::Time)]};
        } else if (Has(Role::Date)) {
            timeColumns_ = {column_[static_cast<std::size_t>(Role::Date)]};
            // The date must come first, because ReadRow joins the two in this order.
            if (Has(Role::Clock)) timeColumns_.push_back(column_[static_cast<std::size_t>(Role::Clock)]);
        } else if (Has(Role::Clock)) {
            // A lone Time column has to hold a whole time that ParseBarTime accepts, such as Unix
            // seconds.
            timeColumns_ = {column_[static_cast<std::size_t>(Role::Clock)]};
        }
        std::string missing;
        if (timeColumns_.empty()) missing += " Date";
        for (auto [role, label] : {std::pair{Role::Open, "Open"}, {Role::High, "High"}, {Role::Low, "Low"},
                                   {Role::Close, "Close"}, {Role::Volume, "Volume"}})
            if (!Has(role)) missing += std::string(" ") + label;
        if (!missing.empty())
            Fail("header lacks the column(s)" + missing +
                 " (needs Date or Time, Open, High, Low, Close and Volume; found " + Shown(line_) + ")");
    }

    bool Has(Role role) const { return column_[static_cast<std::size_t>(role)] != kNone; }

    double Number(const std::vector<std::string>& fields, Role role) const {
        const std::size_t column = column_[static_cast<std::size_t>(role)];
        // A copy, because the decimal mark may be rewritten: in a ';' file 12,5 becomes 12.5,
        // while messages still quote the original field.
        std::string text = fields[column];
        const std::string& label = header_[column];
        if (text.empty()) Fail(label + ": empty");
        // Files with ';' between fields may write the decimal mark as ','.
        if (separator_ == ';' && std::count(text.begin(), text.end(), ',') == 1 &&
            text.find('.') == std::string::npos)
            text[text.find(',')] = '.';
        const char* first = text.data();
        // from_chars takes a leading minus but no plus.
        if (*first == '+') ++first;
        double value = 0.0;
        const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
        if (error == std::errc::result_out_of_range) Fail(label + ": out of range: " + Shown(fields[column]));
        // from_chars also reads inf and nan, hence the isfinite test.
        if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
            Fail(label + ": not a number: " + Shown(fields[column]));
        return value;
    }

    void ReadRow(const std::vector<std::string>& fields, std::size_t width, BarFile& file) {
        // Checked first, as the column indexes used below are valid only for a row as wide as the
        // header.
        if (fields.size() != width)
            Fail("expected " + std::to_string(width) + " fields as in the header, found " +
                 std::to_string(fields.size()) + ": " + Shown(line_) +
                 (at_ > text_.size() ? "; the file ends in this line without a newline: truncated?" : ""));
        if (file.Bars.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() - 1))
            Fail("too many bars for one record");

        std::string timeText = fields[timeColumns_[0]];
        std::string timeLabel = header_[timeColumns_[0]];
        if (timeColumns_.size() == 2) {
            timeText += ' ' + fields[timeColumns_[1]];
            timeLabel += '/' + header_[timeColumns_[1]];
        }
        const auto time = ParseBarTime(timeText);
        if (!time)
            Fail(timeLabel + ": not a time (YYYY-MM-DD, YYYY-MM-DD HH:MM[:SS] or Unix seconds): " +
                 Shown(timeText));
        // Equal times are refused as well, so the bars are strictly increasing.
        if (!file.Bars.empty() && *time <= file.Bars.back().Time)
            Fail(timeLabel + ": " + Shown(timeText) + " is not after the previous row's " +
                 Shown(file.Times.back()) + "; rows must be in time order");

        HostBar bar;
        bar.Time = *time;
        bar.Open = Number(fields, Role::Open);
        bar.High = Number(fields, Role::High);
        bar.Low = Number(fields, Role::Low);
        bar.Close = Number(fields, Role::Close);
        bar.Volume = Number(fields, Role::Volume);
        if (bar.High < bar.Low)
            Fail(header_[column_[static_cast<std::size_t>(Role::High)]] + " " +
                 Shown(fields[column_[static_cast<std::size_t>(Role::High)]]) + " is below " +
                 header_[column_[static_cast<std::size_t>(Role::Low)]] + " " +
                 Shown(fields[column_[static_cast<std::size_t>(Role::Low)]]));
        if (bar.Volume < 0)
            Fail(header_[column_[static_cast<std::size_t>(Role::Volume)]] + ": negative: " +
                 Shown(fields[column_[static_cast<std::size_t>(Role::Volume)]]));
        // Reached only when each check has passed; both vectors grow together, so Times[i] belongs
        // to Bars[i].
        file.Bars.push_back(bar);
        file.Times.push_back(std::move(timeText));
    }

    // Marks a role without a column; no index can reach it.
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    std::string_view text_;
    std::string_view name_;
    std::size_t at_ = 0;
    // Counts blank lines too and is raised before a line is examined, so messages give the line an
    // editor shows.
    std::size_t lineNumber_ = 0;
    std::string_view line_;
    char separator_ = ',';
    std::vector<std::string> header_;
    std::array<std::size_t, kRoles> column_{};
    // One index, or two for a date and a clock column.
    std::vector<std::size_t> timeColumns_;
};

}  // namespace

BarFile ParseBarCsv(std::string_view text, std::string_view name) { return Parser(text, name).Run(); }
