// Which column of a bar file plays which part: from the header's names in
// English or Chinese, or as the person named them with --columns.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wvad {

// What a column can hold. Time is a whole time; Date and Clock are read
// together as "date time".
enum class Role { Time, Date, Clock, Open, High, Low, Close, Price, Volume, TickVolume, kCount };

// What a name says beyond its role: what a volume counts (units such as
// shares, or money), which of a bar's times a time is, a currency's volume
// ("Volume BTC"), or a column derived from others ("Volume MA").
enum class NameSense {
    Plain,
    Units,
    Turnover,
    Currency,
    OpenTime,
    CloseTime,
    HighTime,
    LowTime,
    UpdateTime,
    Derived,
};

// One ROLE=NAME or ROLE=N of --columns.
struct ColumnChoice {
    Role Of = Role::Time;      // Time for "time", Date for "date", ...
    std::string Name;          // empty when given by position
    std::size_t Position = 0;  // 1-based; 0 when given by name
    std::string Spelled;       // "volume=Volumen", for messages
};

// "date=Datum,volume=Volumen" or "time=1,open=2,...": all by name or all
// by position. Raises UsageError.
std::vector<ColumnChoice> ParseColumnsOption(std::string_view text);

// A header name as the reader compares it: trimmed, without quotes or
// angle brackets, ASCII letters lower case.
std::string NormalColumnName(std::string_view name);

// The role a header name means by itself, if any.
std::optional<Role> RoleOfName(std::string_view normalName);

// "open" and the like, as --columns spells the role.
const char* RoleWord(Role role);

}  // namespace wvad
