#include "program/input/first_row.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "program/input/bar_number.h"
#include "program/input/bar_time.h"
#include "program/input/currency.h"
#include "program/input/header_roles.h"

namespace wvad {

namespace {

// `text` read as a price or volume in either decimal mark, with or without
// a currency sign.
bool ReadNumber(std::string_view text, bool volume, double& value) {
    std::string_view sign;
    for (const NumberMarks marks : {NumberMarks{'.', ','}, NumberMarks{',', '.'}})
        if (ParseBarNumber(text, marks, volume, value) == NumberResult::Ok ||
            ParseCurrency(text, marks, volume, value, sign) == NumberResult::Ok)
            return true;
    return false;
}

// The open, high, low and close of a row at these columns read as prices,
// High the highest and Low the lowest: the columns are likely the prices.
bool PricesAgree(const std::vector<std::string_view>& fields, const std::array<std::size_t, 4>& columns) {
    double price[4];
    for (std::size_t k = 0; k < 4; ++k)
        if (columns[k] >= fields.size() || !ReadNumber(fields[columns[k]], false, price[k])) return false;
    const auto [open, high, low, close] = price;
    return high >= std::max({open, low, close}) && low <= std::min({open, high, close});
}

// The field after the date at `date` is its time of day: "09:30" beside a
// date alone, or "0930" and "093000" where the prices read right only with
// it as a time (`pricesAfter`), not as the first price (`pricesAsIs`).
bool TimeOfDayAfter(const std::vector<std::string_view>& fields, std::size_t date, DateOrder order,
                    bool pricesAfter, bool pricesAsIs) {
    if (date + 1 >= fields.size()) return false;
    const auto alone = ParseBarTime(fields[date], order);
    if (!alone || alone->Shape.HasClock || alone->Shape.Style >= DateStyle::UnixSeconds) return false;
    const std::string joined = std::string(fields[date]) + " " + std::string(fields[date + 1]);
    const auto both = ParseBarTime(joined, order, true);
    if (!both || !both->Shape.HasClock) return false;
    return fields[date + 1].find(':') != std::string_view::npos || (pricesAfter && !pricesAsIs);
}

// "Dec 31" and "2010": a date with the month first that its comma split,
// written unquoted in a ',' file.
bool SplitAtItsComma(const std::vector<std::string_view>& fields, std::size_t date, const FieldSplitter& splitter,
                     DateOrder order) {
    if (splitter.Separator() != ',' || date + 1 >= fields.size() || ParseBarTime(fields[date], order)) return false;
    const auto joined = ParseBarTime(std::string(fields[date]) + ", " + std::string(fields[date + 1]), order);
    return joined && joined->Shape.Style == DateStyle::MonthNameFirst;
}

}  // namespace

bool ReadsAsNumber(std::string_view text, bool volume) {
    double ignored = 0;
    return ReadNumber(text, volume, ignored);
}

std::string PositionsExample(const std::vector<std::string_view>& fields, DateOrder order) {
    if (fields.empty() || !ParseBarTime(fields[0], order)) return "";
    if (TimeOfDayAfter(fields, 0, order, PricesAgree(fields, {2, 3, 4, 5}), PricesAgree(fields, {1, 2, 3, 4})))
        return "date=1,time=2,open=3,high=4,low=5,close=6,volume=7";
    return "time=1,open=2,high=3,low=4,close=5,volume=6";
}

void TakeFieldAfterDate(const BarLines& lines, FileLayout& layout, DateOrder order, const ReaderMessages& messages) {
    if (layout.TimeColumns.size() != 1) return;
    BarLines ahead = lines;
    do {
        if (!ahead.Next()) return;
    } while (IsBlankLine(ahead.Line()));
    FieldSplitter splitter = layout.Splitter;
    std::vector<std::string_view> fields;
    std::string fault;
    if (!splitter.Split(ahead.Line(), fields, fault) || fields.size() != layout.Width + 1) return;
    const std::size_t date = layout.TimeColumns[0];
    const auto moved = [&](std::size_t column) { return column != kNoColumn && column > date ? column + 1 : column; };
    std::array<std::size_t, 4> named{}, after{};
    for (std::size_t k = kOpen; k <= kClose; ++k) named[k] = layout.Value[k], after[k] = moved(layout.Value[k]);
    const bool splitDate = SplitAtItsComma(fields, date, splitter, order);
    if (!splitDate && !TimeOfDayAfter(fields, date, order, PricesAgree(fields, after), PricesAgree(fields, named)))
        return;
    for (std::size_t& column : layout.Value) column = moved(column);
    layout.TickVolumeColumn = moved(layout.TickVolumeColumn);
    layout.TimeColumns.push_back(date + 1);
    const std::string dateLabel = layout.Labels[date];
    std::vector<std::string> labels;
    labels.reserve(layout.Labels.size() + 1);
    for (std::size_t i = 0; i < layout.Labels.size(); ++i) {
        labels.push_back(std::move(layout.Labels[i]));
        if (i == date) labels.push_back(splitDate ? dateLabel + " (after its comma)" : "time of day");
    }
    layout.Labels = std::move(labels);
    if (splitDate) {
        layout.TimeJoiner = ", ";
        layout.Notes.push_back(messages.SplitDateNote(ahead.Number(), dateLabel,
                                                      std::string(fields[date]) + ", " + std::string(fields[date + 1])));
    } else {
        layout.Notes.push_back(messages.TimeOfDayAddedNote(layout.HeaderLine, dateLabel, layout.Width));
    }
    ++layout.Width;
    layout.WiderThanHeader = true;
}

}  // namespace wvad
