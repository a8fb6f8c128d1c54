#include "program/output/time_ticks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "program/output/chart_calendar.h"

namespace wvad {

namespace {

// Room a label needs from the next, in pixels.
constexpr double kSpacing = 56;
constexpr std::size_t kFewestTicks = 3;

enum class Unit { Year, Month, Day, Hour, Minute };

struct Level {
    Unit unit;
    int size;  // periods of this many units, counted from the start of the next larger unit
};

constexpr Level kDateLevels[] = {
    {Unit::Year, 1000}, {Unit::Year, 100}, {Unit::Year, 50}, {Unit::Year, 20}, {Unit::Year, 10},
    {Unit::Year, 5},    {Unit::Year, 2},   {Unit::Year, 1},  {Unit::Month, 6}, {Unit::Month, 3},
    {Unit::Month, 2},   {Unit::Month, 1},  {Unit::Day, 10},  {Unit::Day, 5},   {Unit::Day, 1}};
constexpr Level kClockLevels[] = {{Unit::Hour, 12},  {Unit::Hour, 6},    {Unit::Hour, 3},    {Unit::Hour, 2},
                                  {Unit::Hour, 1},   {Unit::Minute, 30}, {Unit::Minute, 15}, {Unit::Minute, 10},
                                  {Unit::Minute, 5}, {Unit::Minute, 1}};

std::int64_t FloorDivide(std::int64_t value, std::int64_t by) { return value / by - (value % by < 0 ? 1 : 0); }

// The start of the period a time falls in, at a level.
CivilTime PeriodStart(CivilTime time, Level level) {
    const int size = level.size;
    switch (level.unit) {
        case Unit::Year:
            time.Year = FloorDivide(time.Year, size) * size;
            time.Month = 1, time.Day = 1, time.Hour = 0, time.Minute = 0;
            break;
        case Unit::Month:
            time.Month = (time.Month - 1) / size * size + 1;
            time.Day = 1, time.Hour = 0, time.Minute = 0;
            break;
        case Unit::Day:
            // By tens: days 1, 11 and 21, the last period running to the month's end.
            time.Day = std::min((time.Day - 1) / size, size == 1 ? 30 : 30 / size - 1) * size + 1;
            time.Hour = 0, time.Minute = 0;
            break;
        case Unit::Hour:
            time.Hour = time.Hour / size * size;
            time.Minute = 0;
            break;
        case Unit::Minute:
            time.Minute = time.Minute / size * size;
            break;
    }
    return time;
}

bool SamePeriod(const CivilTime& a, const CivilTime& b, Level level) {
    const CivilTime x = PeriodStart(a, level), y = PeriodStart(b, level);
    return x.Year == y.Year && x.Month == y.Month && x.Day == y.Day && x.Hour == y.Hour && x.Minute == y.Minute;
}

bool IsClock(Level level) { return level.unit == Unit::Hour || level.unit == Unit::Minute; }

// For a clock level, the period's number since 1970: its periods divide the
// day, so two times share one exactly where they share this; 0 otherwise.
std::int64_t ClockPeriod(std::int64_t unixSeconds, Level level) {
    if (!IsClock(level)) return 0;
    return FloorDivide(unixSeconds, (level.unit == Unit::Hour ? 3600 : 60) * static_cast<std::int64_t>(level.size));
}

// A bar's time at a level's unit: its year, month, day or clock time.
std::string Label(const CivilTime& time, Level level) {
    switch (level.unit) {
        case Unit::Year: return YearText(time);
        case Unit::Month: return MonthName(time);
        case Unit::Day: return std::to_string(time.Day);
        default: return ClockText(time);
    }
}

// The coarser date a label needs beside it; its own level for years.
std::string Context(const CivilTime& time, Level level) {
    switch (level.unit) {
        case Unit::Year: return {};
        case Unit::Month: return YearText(time);
        case Unit::Day: return MonthText(time);
        default: return DateText(time, false);
    }
}

// The first of bars [from, end) in the period of `last`, the time of bar
// end - 1; `end` for none. Bars in time order share a period in a run that
// ends with the last: found by halving. Otherwise each is looked at in turn.
std::size_t FirstInPeriod(const BarView& bars, std::size_t from, std::size_t end, const CivilTime& last, Level level,
                          bool inOrder) {
    const std::int64_t lastPeriod = ClockPeriod(bars[end - 1].Time, level);
    // A clock level's period by arithmetic; a date's is the same all day.
    std::int64_t day = 0;
    bool seen = false, sameDay = false;
    const auto same = [&](std::size_t bar) {
        const std::int64_t seconds = bars[bar].Time;
        if (IsClock(level)) return ClockPeriod(seconds, level) == lastPeriod;
        if (!seen || FloorDivide(seconds, 86400) != day) {
            day = FloorDivide(seconds, 86400);
            seen = true;
            sameDay = SamePeriod(ToCivil(seconds), last, level);
        }
        return sameDay;
    };
    if (!inOrder) {
        for (std::size_t bar = from; bar < end; ++bar)
            if (same(bar)) return bar;
        return end;
    }
    std::size_t low = from, high = end - 1;  // bar `high` is in the period
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (same(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return high;
}

// A tick where a column's last bar is in another period than the column
// before's: at column resolution, the column of the period's first bar, and
// labelled by that bar's own time (the 8th, not the 6th of days 6 to 10;
// 09:30, the session's open, not 06:00 of a six-hour period), so that no
// label names a time in a gap between sessions.
std::vector<TimeTick> CalendarTicks(const BarView& bars, const BarColumns& columns,
                                    const std::vector<CivilTime>& lastOfColumn, Level level, bool inOrder) {
    std::vector<TimeTick> ticks;
    std::string context;
    for (std::size_t column = 1; column < lastOfColumn.size(); ++column) {
        if (SamePeriod(lastOfColumn[column - 1], lastOfColumn[column], level)) continue;
        const std::size_t end = columns.FirstBar(column + 1);
        const std::size_t found = FirstInPeriod(bars, columns.FirstBar(column), end, lastOfColumn[column], level, inOrder);
        const CivilTime first = found < end ? ToCivil(bars[found].Time) : lastOfColumn[column];
        std::string here = Context(first, level);
        TimeTick tick{column, Label(first, level), here != context ? here : std::string()};
        context = std::move(here);
        ticks.push_back(std::move(tick));
    }
    return ticks;
}

bool Roomy(const std::vector<TimeTick>& ticks, const BarColumns& columns) {
    for (std::size_t i = 1; i < ticks.size(); ++i)
        if (static_cast<double>(ticks[i].Column - ticks[i - 1].Column) * columns.Width() < kSpacing) return false;
    return ticks.size() >= kFewestTicks;
}

}  // namespace

std::vector<TimeTick> TimeTicks(const BarView& bars, const BarColumns& columns) {
    TimeFacts facts;
    ForEachBar(bars, [&](const Bar& bar) { facts.Add(bar.Time); });
    return TimeTicks(bars, columns, facts);
}

std::vector<TimeTick> TimeTicks(const BarView& bars, const BarColumns& columns, const TimeFacts& facts) {
    if (bars.empty()) return {};
    const bool intraday = facts.Intraday, inOrder = facts.InOrder;
    std::vector<CivilTime> lastOfColumn;
    for (std::size_t column = 0; column < columns.Count(); ++column)
        lastOfColumn.push_back(ToCivil(bars[columns.FirstBar(column + 1) - 1].Time));

    std::vector<TimeTick> best;
    const auto consider = [&](Level level) {
        auto ticks = CalendarTicks(bars, columns, lastOfColumn, level, inOrder);
        if (Roomy(ticks, columns)) best = std::move(ticks);
    };
    for (const Level level : kDateLevels) consider(level);
    if (intraday)
        for (const Level level : kClockLevels) consider(level);
    if (!best.empty()) return best;

    // Times too sparse or too dense for the calendar: every so many columns.
    const auto every = static_cast<std::size_t>(std::max(1.0, std::ceil(110 / columns.Width())));
    for (std::size_t column = 0; column < columns.Count(); column += every)
        best.push_back({column, DateText(ToCivil(bars[columns.FirstBar(column)].Time), intraday), {}});
    return best;
}

}  // namespace wvad
