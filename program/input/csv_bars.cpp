#include "program/input/csv_bars.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>

#include "program/input/bar_number.h"
#include "program/input/bar_time.h"
#include "program/input/fields.h"
#include "program/input/header_roles.h"
#include "program/input/shown_text.h"

namespace {

constexpr std::size_t kNone = kNoColumn;
// A title line or two may stand above the header.
constexpr int kHeaderSearch = 5;

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool IsBlankLine(std::string_view line) { return Trim(line).empty(); }

std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The five values of a bar, in the order the reader reads them.
enum Value { kOpen, kHigh, kLow, kClose, kVolume, kValues };
constexpr const char* kValueWords[] = {"open", "high", "low", "close", "volume"};

class Parser {
public:
    Parser(std::string_view text, std::string_view name, const ReaderSettings& settings)
        : text_(text), name_(name), settings_(settings), order_(settings.Order) {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") text_.remove_prefix(3);
        const std::size_t end = text_.find_first_of("\r\n");
        lineEnd_ =
            end != std::string_view::npos && text_[end] == '\r' && (end + 1 >= text_.size() || text_[end + 1] != '\n')
                ? '\r'
                : '\n';
    }

    BarFile Run() {
        bool byPosition = !settings_.Columns.empty() && settings_.Columns.front().Position != 0;
        if (byPosition)
            FindRowsByPosition();
        else
            FindHeader();
        DecideDecimalMark();

        std::size_t rows = 1;
        for (const char *p = text_.data() + std::min(at_, text_.size()), *end = text_.data() + text_.size();
             (p = static_cast<const char*>(std::memchr(p, lineEnd_, static_cast<std::size_t>(end - p)))) != nullptr;
             ++p)
            ++rows;
        file_.Bars.reserve(rows);
        file_.Times.reserve(rows);
        lines_.reserve(rows);
        while (NextLine()) ReadRow();
        Finish();
        return std::move(file_);
    }

private:
    [[noreturn]] void FailAt(std::size_t line, const std::string& what) const {
        throw CsvError(std::string(name_) + ":" + std::to_string(line) + ": " + what);
    }
    [[noreturn]] void Fail(const std::string& what) const { FailAt(lineNumber_, what); }

    std::string Place(std::size_t line) const { return std::string(name_) + ":" + std::to_string(line) + ": "; }

    bool NextLine() {
        if (at_ >= text_.size()) return false;
        ++lineNumber_;
        const void* found = std::memchr(text_.data() + at_, lineEnd_, text_.size() - at_);
        const std::size_t end =
            found ? static_cast<std::size_t>(static_cast<const char*>(found) - text_.data()) : text_.size();
        line_ = text_.substr(at_, end - at_);
        lineStart_ = at_;
        at_ = end + 1;
        if (lineEnd_ == '\n' && !line_.empty() && line_.back() == '\r') line_.remove_suffix(1);
        if (line_.size() > kMaxCsvLine)
            Fail("line is longer than " + std::to_string(kMaxCsvLine) + " bytes; not a bar file?");
        return true;
    }

    void Rewind() {
        at_ = lineStart_;
        --lineNumber_;
    }

    void CheckText(std::string_view line) const {
        const std::size_t at = FirstControlByte(line);
        if (at == std::string_view::npos) return;
        std::string fault;
        std::vector<std::string_view> ignored;
        FieldSplitter(',').Split(line.substr(0, at + 1), ignored, fault);
        Fail(fault);
    }

    void SplitStrict() {
        if (!splitter_.Split(line_, fields_, fault_)) Fail(fault_);
    }

    bool RestIsBlank() const {
        for (std::size_t i = std::min(at_, text_.size()); i < text_.size(); ++i)
            if (text_[i] != ' ' && text_[i] != '\t' && text_[i] != '\r' && text_[i] != '\n') return false;
        return true;
    }

    // --- Columns --------------------------------------------------------

    void FindHeader() {
        std::optional<HeaderMapping> best;
        std::size_t bestLine = 0;
        std::string bestText;
        std::vector<std::size_t> skipped;
        std::size_t splitFaultLine = 0;
        std::string splitFault;
        for (int candidates = 0; candidates < kHeaderSearch && NextLine();) {
            if (IsBlankLine(line_)) continue;
            ++candidates;
            CheckText(line_);
            FieldSplitter splitter(ChooseSeparator(line_));
            if (!splitter.Split(line_, fields_, fault_)) {
                if (splitFaultLine == 0) splitFaultLine = lineNumber_, splitFault = fault_;
                skipped.push_back(lineNumber_);
                continue;
            }
            HeaderMapping map = MapHeaderNames(fields_, settings_.Columns);
            if (!map.Fault.empty() && map.Recognised >= 2) Fail(map.Fault);
            if (map.Missing.empty() && map.Fault.empty()) {
                splitter_ = splitter;
                AdoptHeader(map);
                for (const std::size_t line : skipped)
                    titleLines_ += (titleLines_.empty() ? "" : ", ") + std::to_string(line);
                return;
            }
            if (!best || map.Recognised > best->Recognised) {
                best = std::move(map);
                bestLine = lineNumber_;
                bestText = std::string(line_);
            }
            skipped.push_back(lineNumber_);
        }
        if (!best && splitFaultLine != 0) FailAt(splitFaultLine, splitFault);
        if (!best) throw CsvError(std::string(name_) + ": empty file, no header row");
        if (best->NamedColumnMissing)
            FailAt(bestLine, best->Missing + " in the header " + Shown(bestText) +
                                 "; name the header's columns as they are written");
        // A first line that starts with a time is a bar: the file has no header.
        FieldSplitter splitter(ChooseSeparator(bestText));
        const bool headerless =
            splitter.Split(bestText, fields_, fault_) && !fields_.empty() && ParseBarTime(fields_[0]).has_value();
        FailAt(bestLine, "header lacks the column(s)" + best->Missing +
                             " (needs Date or Time, Open, High, Low, Close and Volume; found " + Shown(bestText) +
                             (headerless ? "); without a header, give the columns' positions, e.g. --columns "
                                           "time=1,open=2,high=3,low=4,close=5,volume=6"
                                         : "); name other columns with --columns, e.g. --columns volume=NAME"));
    }

    void AdoptHeader(const HeaderMapping& map) {
        headerLine_ = lineNumber_;
        width_ = fields_.size();
        labels_.assign(fields_.begin(), fields_.end());
        for (auto& label : labels_) label = std::string(Trim(label));
        AdoptColumns(map.Column);
    }

    void AdoptColumns(const RoleColumns& column) {
        const auto at = [&](Role role) { return column[static_cast<std::size_t>(role)]; };
        if (at(Role::Time) != kNone) {
            timeColumns_ = {at(Role::Time)};
        } else if (at(Role::Date) != kNone) {
            timeColumns_ = {at(Role::Date)};
            if (at(Role::Clock) != kNone) timeColumns_.push_back(at(Role::Clock));
        } else {
            timeColumns_ = {at(Role::Clock)};
        }
        value_[kOpen] = at(Role::Open);
        value_[kHigh] = at(Role::High);
        value_[kLow] = at(Role::Low);
        value_[kClose] = at(Role::Close) != kNone ? at(Role::Close) : at(Role::Price);
        value_[kVolume] = at(Role::Volume) != kNone ? at(Role::Volume) : at(Role::TickVolume);
        if (at(Role::Volume) != kNone && at(Role::TickVolume) != kNone)
            tickVolumeIgnored_ = labels_[at(Role::TickVolume)];
    }

    void FindRowsByPosition() {
        do {
            if (!NextLine()) throw CsvError(std::string(name_) + ": empty file, no rows");
        } while (IsBlankLine(line_));
        CheckText(line_);
        splitter_ = FieldSplitter(ChooseSeparator(line_));
        SplitStrict();
        width_ = fields_.size();

        HeaderMapping map = MapPositions(settings_.Columns, width_);
        if (!map.Fault.empty()) Fail(map.Fault);
        const RoleColumns& column = map.Column;

        // A first line whose values are all numbers is a bar, else a header.
        bool numbers = true;
        for (Role role : {Role::Open, Role::High, Role::Low, Role::Close, Role::Volume}) {
            double ignored = 0;
            const auto text = fields_[column[static_cast<std::size_t>(role)]];
            numbers &= ParseBarNumber(text, {'.', ','}, role == Role::Volume, ignored) == NumberResult::Ok ||
                       ParseBarNumber(text, {',', '.'}, role == Role::Volume, ignored) == NumberResult::Ok;
        }
        labels_.clear();
        for (std::size_t i = 0; i < width_; ++i) {
            std::string label = "column " + std::to_string(i + 1);
            if (!numbers && !Trim(fields_[i]).empty()) label += " (" + std::string(Trim(fields_[i])) + ")";
            labels_.push_back(std::move(label));
        }
        AdoptColumns(column);
        if (numbers) {
            Rewind();
        } else {
            headerLine_ = lineNumber_;
        }
    }

    // In ';' and tab files a comma in any price makes the comma the decimal
    // mark, and '.' then groups thousands.
    void DecideDecimalMark() {
        if (splitter_.Separator() == ',') return;
        if (text_.find(',', at_) == std::string_view::npos) return;
        const std::size_t at = at_, line = lineNumber_;
        while (NextLine()) {
            if (!splitter_.Split(line_, fields_, fault_) || fields_.size() != width_) continue;
            for (std::size_t k = kOpen; k <= kClose; ++k)
                if (fields_[value_[k]].find(',') != std::string_view::npos) {
                    marks_ = {',', '.'};
                    commaLine_ = lineNumber_;
                    commaText_ = std::string(fields_[value_[k]]);
                    break;
                }
            if (commaLine_ != 0) break;
        }
        at_ = at;
        lineNumber_ = line;
    }

    // --- Rows -----------------------------------------------------------

    void ReadRow() {
        if (line_.empty() || IsBlankLine(line_)) {
            CheckText(line_);
            return;
        }
        SplitStrict();
        if (fields_.size() != width_) {
            if (fields_.size() == 1 && width_ > 1 && RestIsBlank() && !file_.Bars.empty()) {
                file_.Notes.push_back(Place(lineNumber_) + "note: the last line " + Shown(line_) +
                                      " has no separator; read as a note, not as a bar");
                return;
            }
            Fail("expected " + std::to_string(width_) + " fields as in the header, found " +
                 std::to_string(fields_.size()) + ": " + Shown(line_) +
                 (at_ > text_.size() ? "; the file ends in this line without a newline: truncated?" : ""));
        }
        if (file_.Bars.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() - 1))
            Fail("too many bars for one record");

        std::string_view timeText = fields_[timeColumns_[0]];
        if (timeColumns_.size() == 2) {
            joinedTime_.assign(timeText);
            joinedTime_ += ' ';
            joinedTime_ += fields_[timeColumns_[1]];
            timeText = joinedTime_;
        }
        const std::int64_t time = ReadTime(timeText);

        HostBar bar;
        double* const values[kValues] = {&bar.Open, &bar.High, &bar.Low, &bar.Close, &bar.Volume};
        for (std::size_t k = 0; k < kValues; ++k) {
            const NumberResult result = ParseBarNumber(fields_[value_[k]], marks_, k == kVolume, *values[k]);
            if (result != NumberResult::Ok) {
                if (NumberFault(k, result)) return;  // a row without values
            }
        }
        bar.Time = time;

        if (bar.High < bar.Low)
            Fail(labels_[value_[kHigh]] + " " + Shown(fields_[value_[kHigh]]) + " is below " + labels_[value_[kLow]] +
                 " " + Shown(fields_[value_[kLow]]));
        if (bar.Volume < 0) Fail(labels_[value_[kVolume]] + ": negative: " + Shown(fields_[value_[kVolume]]));
        if (bar.Open < bar.Low || bar.Open > bar.High || bar.Close < bar.Low || bar.Close > bar.High) {
            if (outsideCount_++ == 0) outsideLine_ = lineNumber_;
        }
        allZeroVolume_ &= bar.Volume == 0;
        file_.Bars.push_back(bar);
        file_.Times.push_back(timeText);
        lines_.push_back(static_cast<std::uint32_t>(lineNumber_));
    }

    // True when the row holds no values at all: not a bar, skipped.
    bool NumberFault(std::size_t k, NumberResult result) {
        const std::string_view text = fields_[value_[k]];
        const std::string& label = labels_[value_[k]];
        if (result == NumberResult::Missing) {
            bool none = true;
            for (std::size_t j = 0; j < kValues; ++j) none &= IsMissingValue(fields_[value_[j]]);
            if (none) {
                if (skippedCount_++ == 0) skippedLine_ = lineNumber_;
                return true;
            }
            if (text.empty()) Fail(label + ": empty, while the row has other values; fill it in or delete the row");
            Fail(label + ": no value (" + Shown(text) +
                 ") while the row has other values; fill it in or delete the row");
        }
        if (result == NumberResult::OutOfRange) Fail(label + ": out of range: " + Shown(text));
        double ignored = 0;
        if (commaLine_ != 0 && k != kVolume && text.find('.') != std::string_view::npos &&
            ParseBarNumber(text, {'.', ','}, false, ignored) == NumberResult::Ok)
            Fail(label + ": " + Shown(text) + " has '.' as its decimal mark, but line " + std::to_string(commaLine_) +
                 " writes " + Shown(commaText_) + " with ','; the file mixes decimal marks: write every price one way");
        Fail(label + ": not a number: " + Shown(text));
    }

    std::string TimeLabel() const {
        std::string label = labels_[timeColumns_[0]];
        if (timeColumns_.size() == 2) label += "/" + labels_[timeColumns_[1]];
        return label;
    }

    std::int64_t ReadTime(std::string_view text) {
        auto time = ParseBarTime(text, order_);
        if (!time) {
            const auto either = ParseBarTime(text, DateOrder::Undecided);
            if (either && either->Shape.Style == DateStyle::YearLast) {
                if (settings_.Order != DateOrder::Undecided)
                    Fail(TimeLabel() + ": " + Shown(text) + " is not a " +
                         (settings_.Order == DateOrder::DayFirst ? "day-first date (--date-order dmy)"
                                                                 : "month-first date (--date-order mdy)"));
                Fail(TimeLabel() + ": " + Shown(text) + " has its " +
                     (order_ == DateOrder::DayFirst ? "month" : "day") + " first, but line " +
                     std::to_string(decidingLine_) + " " + Shown(decidingText_) + " has its " +
                     (order_ == DateOrder::DayFirst ? "day" : "month") +
                     " first; the file mixes date orders: write every date one way");
            }
            Fail(TimeLabel() +
                 ": not a time (YYYY-MM-DD, YYYYMMDD, DD.MM.YYYY or MM/DD/YYYY, each with HH:MM[:SS], or Unix "
                 "seconds or milliseconds): " +
                 Shown(text));
        }
        const TimeShape& shape = time->Shape;
        if (file_.Bars.empty()) firstShape_ = shape;
        if (shape.Style == DateStyle::YearLast && settings_.Order == DateOrder::Undecided &&
            order_ == DateOrder::Undecided) {
            if (shape.DayFirstPossible != shape.MonthFirstPossible) {
                order_ = shape.DayFirstPossible ? DateOrder::DayFirst : DateOrder::MonthFirst;
                decidingLine_ = lineNumber_;
                decidingIndex_ = file_.Bars.size();
                decidingText_ = std::string(text);
            } else if (ambiguousLine_ == 0) {
                ambiguousLine_ = lineNumber_;
                ambiguousText_ = std::string(text);
            }
        }
        if (shape.AlsoUnixSeconds)
            compactSeen_ = true;
        else if (shape.Style == DateStyle::UnixSeconds)
            unixSeen_ = true;
        return time->Seconds;
    }

    // --- The whole file -------------------------------------------------

    void Finish() {
        auto& bars = file_.Bars;
        if (bars.empty()) {
            if (skippedCount_ > 0) FailAt(skippedLine_, "no bars: every row after the header lacks prices and volume");
            throw CsvError(std::string(name_) + ": no bars after the header");
        }
        if (ambiguousLine_ != 0 && order_ == DateOrder::Undecided)
            FailAt(ambiguousLine_, TimeLabel() + ": " + Shown(ambiguousText_) +
                                       " could be day-first or month-first and no row of the file decides; "
                                       "give --date-order dmy or --date-order mdy");
        // Rows read before the deciding row were taken day first.
        if (order_ == DateOrder::MonthFirst && settings_.Order == DateOrder::Undecided)
            for (std::size_t i = 0; i < decidingIndex_; ++i)
                bars[i].Time = ParseBarTime(file_.Times[i], order_)->Seconds;
        // Eight digits are dates only when every such time is a valid date.
        if (compactSeen_ && unixSeen_)
            for (std::size_t i = 0; i < bars.size(); ++i)
                if (auto time = ParseBarTime(file_.Times[i]); time && time->Shape.AlsoUnixSeconds)
                    std::from_chars(file_.Times[i].data(), file_.Times[i].data() + file_.Times[i].size(), bars[i].Time);
        if (compactSeen_ && unixSeen_) firstShape_.Style = DateStyle::UnixSeconds;

        const bool newestFirst = bars.size() >= 2 && bars[1].Time < bars[0].Time;
        for (std::size_t i = 1; i < bars.size(); ++i) {
            const bool inOrder = newestFirst ? bars[i].Time < bars[i - 1].Time : bars[i].Time > bars[i - 1].Time;
            if (inOrder) continue;
            FailAt(lines_[i], TimeLabel() + ": " + Shown(file_.Times[i]) + " is not " +
                                  (newestFirst ? "before" : "after") + " the previous row's " +
                                  Shown(file_.Times[i - 1]) + "; rows must be in time order" +
                                  (newestFirst ? " (newest first, as the file begins)" : ""));
        }
        const std::size_t firstLine = lines_.front(), lastLine = lines_.back();
        lines_ = {};
        file_.Times.ShrinkToFit();
        if (newestFirst) {
            std::reverse(bars.begin(), bars.end());
            file_.Times.Reverse();
            file_.Notes.push_back(std::string(name_) +
                                  ": note: the rows are newest first; evaluated and written oldest first");
        }
        if (skippedCount_ > 0)
            file_.Notes.push_back(
                Place(skippedLine_) +
                "note: " + Plural(skippedCount_, "row without prices or volume", "rows without prices or volume") +
                " (empty, null, NaN or -) skipped, the first on this line");
        if (outsideCount_ > 0)
            file_.Notes.push_back(Place(outsideLine_) + "warning: " + Plural(outsideCount_, "bar has", "bars have") +
                                  " Open or Close outside [Low, High], the first on this line; the module gets them "
                                  "as they are");
        if (allZeroVolume_)
            file_.Notes.push_back(std::string(name_) + ": warning: every bar has zero volume in " +
                                  Shown(labels_[value_[kVolume]]) +
                                  ", so WVAD is zero throughout; name the volume column with --columns volume=NAME");
        Describe(firstLine, lastLine, newestFirst);
    }

    void Describe(std::size_t firstLine, std::size_t lastLine, bool newestFirst) {
        std::string& out = file_.HowRead;
        const char separator = splitter_.Separator();
        out = std::string("separator ") + (separator == '\t' ? "tab" : separator == ';' ? "';'" : "','");
        out += marks_.Decimal == ',' ? ", decimal comma" : ", decimal point";
        if (lineEnd_ == '\r') out += ", CR line ends";
        if (headerLine_ != 0)
            out += "; header on line " + std::to_string(headerLine_);
        else
            out += "; no header";
        if (!titleLines_.empty()) out += " (line " + titleLines_ + " skipped)";
        out += "; time " + Shown(TimeLabel()) + " as " + DescribeTimeShape(firstShape_, order_);
        for (std::size_t k = 0; k < kValues; ++k)
            out += std::string(", ") + kValueWords[k] + " " + Shown(labels_[value_[k]]);
        if (!tickVolumeIgnored_.empty()) out += " (not " + Shown(tickVolumeIgnored_) + ")";
        out += "; " + Plural(file_.Bars.size(), "bar", "bars") + " from line " + std::to_string(firstLine) + " to " +
               std::to_string(lastLine) + (newestFirst ? " (newest first)" : "") + ", " + Shown(file_.Times.front()) +
               " to " + Shown(file_.Times.back());
    }

    std::string_view text_;
    std::string_view name_;
    const ReaderSettings& settings_;
    char lineEnd_ = '\n';
    std::size_t at_ = 0;
    std::size_t lineStart_ = 0;
    std::size_t lineNumber_ = 0;
    std::string_view line_;

    FieldSplitter splitter_;
    std::vector<std::string_view> fields_;
    std::string fault_;
    std::string joinedTime_;

    std::size_t headerLine_ = 0;
    std::string titleLines_;
    std::size_t width_ = 0;
    std::vector<std::string> labels_;
    std::vector<std::size_t> timeColumns_;
    std::array<std::size_t, kValues> value_{};
    std::string tickVolumeIgnored_;
    NumberMarks marks_;
    std::size_t commaLine_ = 0;
    std::string commaText_;

    DateOrder order_;
    std::size_t decidingLine_ = 0, decidingIndex_ = 0, ambiguousLine_ = 0;
    std::string decidingText_, ambiguousText_;
    TimeShape firstShape_;
    bool compactSeen_ = false, unixSeen_ = false;

    std::size_t skippedCount_ = 0, skippedLine_ = 0;
    std::size_t outsideCount_ = 0, outsideLine_ = 0;
    bool allZeroVolume_ = true;
    std::vector<std::uint32_t> lines_;
    BarFile file_;
};

}  // namespace

BarFile ParseBarCsv(std::string_view text, std::string_view name, const ReaderSettings& settings) {
    return Parser(text, name, settings).Run();
}
