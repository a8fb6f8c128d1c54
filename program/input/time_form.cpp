#include "program/input/time_form.h"

namespace wvad {

void TimeForm::Weigh(const TimeShape& shape, std::string_view text, std::size_t line, std::size_t index) {
    if (shape.DayFirstPossible != shape.MonthFirstPossible) {
        order_ = shape.DayFirstPossible ? DateOrder::DayFirst : DateOrder::MonthFirst;
        decidingLine_ = line;
        decidingIndex_ = index;
        decidingText_ = std::string(text);
    } else if (ambiguousLine_ == 0) {
        ambiguousLine_ = line;
        ambiguousText_ = std::string(text);
    }
}

void TimeForm::Refuse(std::string_view text, std::size_t line) const {
    const auto either = ParseBarTime(text, DateOrder::Undecided, compactClock_);
    if (either && either->Shape.Style == DateStyle::YearLast) {
        if (given_ != DateOrder::Undecided) messages_.NotInGivenOrder(line, label_, text, given_);
        messages_.MixedDateOrders(line, label_, text, order_, decidingLine_, decidingText_);
    }
    messages_.NotATime(line, label_, text);
}

void TimeForm::Finish(std::vector<HostBar>& bars, const TimeTexts& times) {
    if (ambiguousLine_ != 0 && order_ == DateOrder::Undecided)
        messages_.AmbiguousDateOrder(ambiguousLine_, label_, ambiguousText_);
    // Rows read before the deciding row were taken day first.
    if (order_ == DateOrder::MonthFirst && given_ == DateOrder::Undecided)
        for (std::size_t i = 0; i < decidingIndex_; ++i)
            bars[i].Time = ParseBarTime(times[i], order_, compactClock_)->Seconds;
    // Digits are dates only when every such time is one; else every one is
    // a count of the unit the largest needs.
    if (!unixSeen_) return;
    const DateStyle unit = UnixUnitFor(largest_);
    if (compactSeen_ || leastUnit_ != unit || mostUnit_ != unit)
        for (std::size_t i = 0; i < bars.size(); ++i)
            if (auto time = ParseBarTime(times[i], order_, compactClock_);
                time && (time->Shape.AlsoUnixSeconds || time->Shape.Style >= DateStyle::UnixSeconds))
                bars[i].Time = UnixSeconds(time->Count, unit);
    firstShape_.Style = unit;
}

}  // namespace wvad
