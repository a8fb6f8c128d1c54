// Bar times as the calendar a chart's time axis follows (UTC, proleptic
// Gregorian), for every 64-bit Unix time.
#pragma once

#include <cstdint>
#include <string>

namespace wvad {

struct CivilTime {
    std::int64_t Year;
    int Month, Day;      // 1-12, 1-31
    int Hour, Minute;    // 0-23, 0-59
    std::int64_t Days;   // since 1970-01-01
};

CivilTime ToCivil(std::int64_t unixSeconds);

// "YYYY-MM-DD", with " HH:MM" when `withTime`; "YYYY-MM" and "YYYY" below.
std::string DateText(const CivilTime& time, bool withTime);
std::string MonthText(const CivilTime& time);
std::string YearText(const CivilTime& time);
std::string MonthName(const CivilTime& time);  // "Jan"
std::string ClockText(const CivilTime& time);  // "HH:MM"

}  // namespace wvad
