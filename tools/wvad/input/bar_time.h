// Bar times: the forms accepted in a CSV file, and dates for chart labels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS]" (or with 'T'), or Unix seconds, as
// Unix seconds (UTC); nothing when the text is none of these.
std::optional<std::int64_t> ParseBarTime(std::string_view text);

// "YYYY-MM-DD", with " HH:MM" when `withTime`.
std::string FormatBarTime(std::int64_t unixSeconds, bool withTime);
