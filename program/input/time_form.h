// How a file writes its times, decided over its rows rather than row by
// row: whether dates with the year last (01/02/2024) have the day or the
// month first (--date-order, else the first row that reads only one way;
// rows before it were read day first and are read again), and whether
// times of 8, 12 or 14 digits are YYYYMMDD[HHMM[SS]] (when every one is) or
// Unix times, and in which unit: the coarsest of seconds, milliseconds,
// microseconds and nanoseconds that puts the largest before 2100.
#pragma once

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "program/input/bar.h"
#include "program/input/bar_time.h"
#include "program/input/reader_messages.h"
#include "program/input/time_texts.h"

namespace wvad {

class TimeForm {
public:
    // `given` is --date-order's; `label` names the time column(s) in messages;
    // `besideDate`: the times are a date and a time of day from two columns.
    TimeForm(DateOrder given, std::string label, const ReaderMessages& messages, bool besideDate = false)
        : given_(given), order_(given), label_(std::move(label)), messages_(messages), compactClock_(besideDate) {}

    // The instant of the time `text` on `line`, for the bar `index` (the
    // bars read so far). Raises CsvError for what is no time, or a date in
    // the other order.
    std::int64_t Read(std::string_view text, std::size_t line, std::size_t index) {
        const auto time = ParseBarTime(text, order_, compactClock_);
        if (!time) Refuse(text, line);
        const TimeShape& shape = time->Shape;
        if (index == 0) firstShape_ = shape;
        if (shape.Style == DateStyle::YearLast && order_ == DateOrder::Undecided) Weigh(shape, text, line, index);
        if (shape.AlsoUnixSeconds) {
            compactSeen_ = true;
        } else if (shape.Style >= DateStyle::UnixSeconds) {
            // Each count in the coarsest unit it allows: the column's is the finest of them.
            unixSeen_ = true;
            leastUnit_ = std::min(leastUnit_, shape.Style);
            mostUnit_ = std::max(mostUnit_, shape.Style);
            beyondEveryUnit_ |= shape.Style == DateStyle::UnixSeconds && time->Seconds >= kYear2100;
        }
        lastNanos_ = time->Nanos;
        return time->Seconds;
    }

    // The fraction of a second of the time Read gave last, in nanoseconds.
    std::uint32_t LastNanos() const { return lastNanos_; }

    // After the last row: raises CsvError when no row decided the date
    // order that one needed, and sets the times of `bars` (as written in
    // `times`) read before the decision, and with `nanos` their fractions of
    // a second (empty while every one is 0).
    void Finish(std::vector<Bar>& bars, const TimeTexts& times, std::vector<std::uint32_t>* nanos = nullptr);

    // Takes in what `part` found reading the rows after these, as though
    // this had read them: `bars` rows came before it, `lines` lines. False
    // when that would not be so (the part read some dates in an order that
    // these had not yet decided, or decided another): the rows are to be
    // read in one go. Before Finish.
    bool Join(const TimeForm& part, std::size_t bars, std::size_t lines);

    DateOrder Order() const { return order_; }
    // The first bar's time, as the file's times are read.
    const TimeShape& FirstShape() const { return firstShape_; }
    const std::string& Label() const { return label_; }

private:
    // A year-last date while the order is open: it decides, or is the first
    // that could go either way.
    void Weigh(const TimeShape& shape, std::string_view text, std::size_t line, std::size_t index);
    [[noreturn]] void Refuse(std::string_view text, std::size_t line) const;

    const DateOrder given_;
    DateOrder order_;
    std::string label_;
    const ReaderMessages& messages_;
    std::size_t decidingLine_ = 0, decidingIndex_ = 0, ambiguousLine_ = 0;
    std::string decidingText_, ambiguousText_;
    bool ambiguousTwoDigitYear_ = false;
    TimeShape firstShape_;
    std::uint32_t lastNanos_ = 0;
    const bool compactClock_;
    // Times of digits alone: dates (YYYYMMDD...) while every one is one, else
    // Unix times in the one unit that the largest needs.
    bool compactSeen_ = false, unixSeen_ = false, beyondEveryUnit_ = false;
    DateStyle leastUnit_ = DateStyle::UnixNanos, mostUnit_ = DateStyle::UnixSeconds;
};

}  // namespace wvad
