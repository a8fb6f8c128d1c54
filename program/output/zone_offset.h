// The offset from UTC that a bar's time text gave ("2024-03-08 09:30-05:00",
// "…Z", "… GMT+8"), so that the chart page can show each bar at the clock
// its file wrote.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace wvad {

// Seconds east of UTC, or nothing when the text names no zone.
std::optional<std::int64_t> ZoneOffset(std::string_view timeText);

}  // namespace wvad
