// The rows of a bar file read into bars, each checked as it is read: the
// header's number of fields, a time, five values in the file's decimal mark,
// High not below Low, no negative volume; a row without any values skipped
// and counted. Then the bars checked in time order and put oldest first,
// with the notes on what the rows held.
//
// The row loop is the reader's hot path: fields are views into the text,
// numbers are read where they stand, and a row allocates nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "program/input/bar_lines.h"
#include "program/input/bar_number.h"
#include "program/input/csv_bars.h"
#include "program/input/decimal_mark.h"
#include "program/input/fields.h"
#include "program/input/file_layout.h"
#include "system/memory/page_prefault.h"
#include "program/input/reader_messages.h"
#include "program/input/time_form.h"

namespace wvad {

// The lines the bars came from, and which way the file ran.
struct RowSpan {
    std::size_t FirstLine = 0, LastLine = 0;
    bool NewestFirst = false;
};

class BarRows {
public:
    // The bars, their times and notes go to `file`; every argument outlives
    // this.
    BarRows(const FileLayout& layout, const DecimalMark& mark, TimeForm& times, const ReaderMessages& messages,
            BarFile& file, bool skipBadRows = false);

    // Every row from `lines` on. Raises CsvError at the first bad row (but
    // for rows that cannot be read, with skipBadRows; without it, such a row
    // is raised as UnreadableRow), or when no row is a bar.
    void ReadAll(BarLines& lines);

    // Room for `bars` bars with `timeBytes` of time texts, before Join.
    void Reserve(std::size_t bars, std::size_t timeBytes);
    // After Reserve: the room that Join takes for `part` when `bars` bars
    // with `timeBytes` of time texts are joined before it, to be made
    // resident ahead of the copying.
    std::vector<MemoryBlock> RoomFor(const BarRows& part, std::size_t bars, std::size_t timeBytes);
    // Takes the rows `part` read (after ReadAll, from the lines after these;
    // `lines` lines came before its first) as though this had read them,
    // and leaves `part` empty; its notes are not taken. Before Finish.
    void Join(BarRows& part, std::size_t lines);
    // The bars read so far.
    std::size_t Count() const { return file_.Bars.size(); }

    // Once the times are final (TimeForm::Finish): raises CsvError for a row
    // out of time order or one that repeats a time with other values, drops
    // exact repeats, puts newest-first bars oldest first, adds the notes.
    // `threads`: how many threads the usual file's order may be checked on.
    RowSpan Finish(int threads = 1);

    // After ReadAll: every bar's volume is 0.
    bool AllZeroVolume() const { return allZeroVolume_; }
    // The currency sign the values carry ("$"), empty when none does.
    std::string_view CurrencySign() const { return currency_.Sign; }

private:
    void Read(const BarLines& lines);
    // True when the row holds no values at all: not a bar, skipped. A volume
    // left empty is read into `value` as 0, a value with a currency sign
    // into `value` as its number.
    bool NumberFault(std::size_t k, NumberResult result, std::size_t line, double& value);
    // A value with the currency sign `sign`: the file's sign, unless another came first.
    void TakeCurrency(std::string_view sign, std::size_t k, std::size_t line);

    static bool SameValues(const Bar& a, const Bar& b);
    std::uint32_t NanosOf(std::size_t i) const { return file_.Nanos.empty() ? 0 : file_.Nanos[i]; }
    // Bars i and j at one instant, to the nanosecond; bar i before bar j.
    bool SameTime(std::size_t i, std::size_t j) const;
    bool Before(std::size_t i, std::size_t j) const;
    // Leaves one of each run of rows with one time (and the same values).
    void DropRepeats();

    const FileLayout& layout_;
    const DecimalMark& mark_;
    TimeForm& times_;
    const ReaderMessages& messages_;
    BarFile& file_;

    // The layout's, at hand for the loop.
    FieldSplitter splitter_;
    std::size_t width_;
    std::array<std::size_t, kBarValues> value_;
    std::size_t timeColumn_, clockColumn_;  // clockColumn_ kNoColumn but for a date and a time of day
    std::string_view timeJoiner_;          // between them
    NumberMarks marks_;

    std::vector<std::string_view> fields_;
    std::string fault_;
    std::string joinedTime_;
    std::vector<std::uint32_t> lines_;  // each bar's line
    std::size_t skippedCount_ = 0, skippedLine_ = 0;
    const bool skipBadRows_;
    std::size_t badCount_ = 0;
    std::vector<std::size_t> badLines_;  // the first few
    std::size_t outsideCount_ = 0, outsideLine_ = 0;
    std::size_t noVolumeCount_ = 0, noVolumeLine_ = 0;
    std::string noVolumeText_;
    bool allZeroVolume_ = true;
    // The first value with a currency sign.
    struct {
        std::string_view Sign;
        std::size_t Line = 0;
        std::string Text;
    } currency_;
};

}  // namespace wvad
