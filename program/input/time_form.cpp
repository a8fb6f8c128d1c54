/*
 * Settles the form of a time column after its rows are read: each row is read by what is known so
 * far, and Finish corrects those read before the evidence came. Weigh notes the first year-last
 * date that reads both ways and the row that decides the order. Join merges what a separately read
 * part found, shifting its line numbers and bar indexes. Finish comes last, as it parses the kept
 * texts again.
 */
#include "program/input/time_form.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

namespace wvad {

void TimeForm::Weigh(const TimeShape& shape, std::string_view text, std::size_t line, std::size_t index) {
    // Exactly one possible reading decides the order: 13/02/2024 must be day first, 02/13/2024
    // month first. 01/02/2024 allows both, and the first such date is kept for the message in
    // Finish.
    if (shape.DayFirstPossible != shape.MonthFirstPossible) {
        order_ = shape.DayFirstPossible ? DateOrder::DayFirst : DateOrder::MonthFirst;
        decidingLine_ = line;
        decidingIndex_ = index;
        decidingText_ = std::string(text);
    } else if (ambiguousLine_ == 0) {
        ambiguousLine_ = line;
        ambiguousTwoDigitYear_ = shape.TwoDigitYear;
        ambiguousText_ = std::string(text);
    }
}

bool TimeForm::Join(const TimeForm& part, std::size_t bars, std::size_t lines) {
    if (bars == 0) firstShape_ = part.firstShape_;
    if (order_ == DateOrder::Undecided) {
        if (ambiguousLine_ == 0 && part.ambiguousLine_ != 0) {
            ambiguousLine_ = part.ambiguousLine_ + lines;
            ambiguousTwoDigitYear_ = part.ambiguousTwoDigitYear_;
            ambiguousText_ = part.ambiguousText_;
        }
        if (part.order_ != DateOrder::Undecided) {
            order_ = part.order_;
            decidingLine_ = part.decidingLine_ + lines;
            decidingIndex_ = part.decidingIndex_ + bars;
            decidingText_ = part.decidingText_;
        }
    } else if (order_ != given_) {
        // Decided by an earlier row: the part read its rows before its own
        // decision, if any, day first, as these would not have month first.
        if (part.order_ != DateOrder::Undecided && part.order_ != order_) return false;
        if (order_ == DateOrder::MonthFirst && part.ambiguousLine_ != 0) return false;
    }
    compactSeen_ |= part.compactSeen_;
    unixSeen_ |= part.unixSeen_;
    beyondEveryUnit_ |= part.beyondEveryUnit_;
    leastUnit_ = std::min(leastUnit_, part.leastUnit_);
    mostUnit_ = std::max(mostUnit_, part.mostUnit_);
    lastNanos_ = part.lastNanos_;
    return true;
}

void TimeForm::Refuse(std::string_view text, std::size_t line) const {
    const auto either = ParseBarTime(text, DateOrder::Undecided, compactClock_);
    if (either && either->Shape.Style == DateStyle::YearLast) {
        // A given order has no deciding row to cite, so its message comes before the one that
        // names that row.
        if (given_ != DateOrder::Undecided) messages_.NotInGivenOrder(line, label_, text, given_);
        messages_.MixedDateOrders(line, label_, text, order_, decidingLine_, decidingText_);
    }
    if (given_ != DateOrder::YearFirst && ParseBarTime(text, DateOrder::YearFirst, compactClock_))
        messages_.OnlyYearFirst(line, label_, text);
    messages_.NotATime(line, label_, text);
}

void TimeForm::Finish(std::vector<Bar>& bars, const TimeTexts& times, std::vector<std::uint32_t>* nanos) {
    if (ambiguousLine_ != 0 && order_ == DateOrder::Undecided)
        messages_.AmbiguousDateOrder(ambiguousLine_, label_, ambiguousText_, ambiguousTwoDigitYear_);
    // Rows read before the deciding row were taken day first.
    if (order_ == DateOrder::MonthFirst && given_ == DateOrder::Undecided)
        for (std::size_t i = 0; i < decidingIndex_; ++i)
            bars[i].Time = ParseBarTime(times[i], order_, compactClock_)->Seconds;
    // Digits are dates only when every such time is one; else every one is
    // a count of the unit the largest needs.
    if (!unixSeen_) return;
    // The digits of the bars' times, as one count each; none for other times.
    const auto count = [&](std::size_t i, std::int64_t& value) {
        const std::string_view text = times[i];
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && end == text.data() + text.size() && !text.empty() && text[0] != '+';
    };
    DateStyle unit = beyondEveryUnit_ ? DateStyle::UnixSeconds : mostUnit_;
    // Read records no unit for digits that could be dates, so the largest count settles it: beside
    // 1704153600, 20240102 is a count of seconds too and falls in August 1970.
    if (compactSeen_) {
        std::int64_t largest = std::numeric_limits<std::int64_t>::min(), value = 0;
        for (std::size_t i = 0; i < bars.size(); ++i)
            if (count(i, value)) largest = std::max(largest, value);
        unit = UnixUnitFor(largest);
    }
    // When all counts were read in the final unit, their times already stand.
    if (compactSeen_ || leastUnit_ != unit || mostUnit_ != unit) {
        std::int64_t value = 0;
        for (std::size_t i = 0; i < bars.size(); ++i) {
            if (!count(i, value)) continue;
            bars[i].Time = UnixSeconds(value, unit);
            const std::uint32_t fraction = UnixNanos(value, unit);
            // The vector stays empty until some fraction is not 0; from then on zeros are written
            // too, over any fraction of the first reading.
            if (nanos && (fraction != 0 || !nanos->empty())) {
                nanos->resize(bars.size());
                (*nanos)[i] = fraction;
            }
        }
    }
    firstShape_.Style = unit;
}

}  // namespace wvad
