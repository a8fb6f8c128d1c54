#include "program/output/zone_offset.h"

#include "program/input/bar_time.h"

namespace wvad {

namespace {

std::string_view TrimEnd(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

std::optional<std::int64_t> ZoneOffset(std::string_view timeText) {
    const std::string_view text = TrimEnd(timeText);
    // The zone follows the clock, so its sign comes after the clock's first colon.
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto sign = text.find_first_of("+-", colon);
    if (sign == std::string_view::npos) {
        if (EndsWith(text, "Z") || EndsWith(text, "GMT") || EndsWith(text, "UTC")) return 0;
        return std::nullopt;
    }
    std::string_view clock = TrimEnd(text.substr(0, sign));
    if (EndsWith(clock, "GMT") || EndsWith(clock, "UTC")) clock = TrimEnd(clock.substr(0, clock.size() - 3));
    // The same reader on the text with and without its zone: the difference is the offset.
    const auto utc = ParseBarTime(text);
    const auto local = ParseBarTime(clock);
    if (!utc || !local || !utc->Shape.HasZone) return std::nullopt;
    return local->Seconds - utc->Seconds;
}

}  // namespace wvad
