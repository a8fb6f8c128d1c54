#include "program/input/columns.h"

#include <charconv>
#include <utility>

#include "program/usage_error.h"

namespace wvad {

namespace {

constexpr std::pair<std::string_view, Role> kOptionRoles[] = {
    {"date", Role::Date}, {"time", Role::Time},   {"open", Role::Open},     {"high", Role::High},
    {"low", Role::Low},   {"close", Role::Close}, {"volume", Role::Volume},
};

constexpr std::pair<std::string_view, Role> kHeaderNames[] = {
    {"datetime", Role::Time},
    {"date/time", Role::Time},
    {"date time", Role::Time},
    {"timestamp", Role::Time},
    {"date", Role::Date},
    {"\xE6\x97\xA5\xE6\x9C\x9F", Role::Date},  // 日期
    {"time", Role::Clock},
    {"\xE6\x97\xB6\xE9\x97\xB4", Role::Clock},  // 时间
    {"open", Role::Open},
    {"\xE5\xBC\x80\xE7\x9B\x98", Role::Open},              // 开盘
    {"\xE5\xBC\x80\xE7\x9B\x98\xE4\xBB\xB7", Role::Open},  // 开盘价
    {"high", Role::High},
    {"\xE6\x9C\x80\xE9\xAB\x98", Role::High},              // 最高
    {"\xE6\x9C\x80\xE9\xAB\x98\xE4\xBB\xB7", Role::High},  // 最高价
    {"low", Role::Low},
    {"\xE6\x9C\x80\xE4\xBD\x8E", Role::Low},              // 最低
    {"\xE6\x9C\x80\xE4\xBD\x8E\xE4\xBB\xB7", Role::Low},  // 最低价
    {"close", Role::Close},
    {"\xE6\x94\xB6\xE7\x9B\x98", Role::Close},              // 收盘
    {"\xE6\x94\xB6\xE7\x9B\x98\xE4\xBB\xB7", Role::Close},  // 收盘价
    {"price", Role::Price},
    {"volume", Role::Volume},
    {"vol", Role::Volume},
    {"vol.", Role::Volume},
    {"\xE6\x88\x90\xE4\xBA\xA4\xE9\x87\x8F", Role::Volume},  // 成交量
    {"tickvol", Role::TickVolume},
    {"tick volume", Role::TickVolume},
    {"tick_volume", Role::TickVolume},
    {"tickvolume", Role::TickVolume},
};

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string NormalColumnName(std::string_view name) {
    name = Trim(name);
    for (bool stripped = true; stripped && name.size() >= 2;) {
        stripped = (name.front() == '"' && name.back() == '"') || (name.front() == '\'' && name.back() == '\'') ||
                   (name.front() == '<' && name.back() == '>');
        if (stripped) name = Trim(name.substr(1, name.size() - 2));
    }
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::optional<Role> RoleOfName(std::string_view normalName) {
    for (const auto& [name, role] : kHeaderNames)
        if (name == normalName) return role;
    return std::nullopt;
}

const char* RoleWord(Role role) {
    switch (role) {
        case Role::Time: return "time";
        case Role::Date: return "date";
        case Role::Clock: return "time of day";
        case Role::Open: return "open";
        case Role::High: return "high";
        case Role::Low: return "low";
        case Role::Close: return "close";
        case Role::Price: return "close (price)";
        case Role::Volume: return "volume";
        case Role::TickVolume: return "volume (ticks)";
        case Role::kCount: break;
    }
    return "?";
}

std::vector<ColumnChoice> ParseColumnsOption(std::string_view text) {
    std::vector<ColumnChoice> choices;
    const std::string roles = "roles: date, time, open, high, low, close, volume";
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = Trim(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        const std::size_t equals = item.find('=');
        if (equals == std::string_view::npos)
            throw UsageError("--columns: \"" + std::string(item) + "\" is not ROLE=NAME or ROLE=N (" + roles + ")");
        ColumnChoice choice;
        choice.Spelled = std::string(item);
        const std::string role = NormalColumnName(item.substr(0, equals));
        const std::string_view value = Trim(item.substr(equals + 1));
        bool known = false;
        for (const auto& [word, meaning] : kOptionRoles)
            if (word == role) choice.Of = meaning, known = true;
        if (!known)
            throw UsageError("--columns: unknown role \"" + role + "\" in \"" + choice.Spelled + "\" (" + roles + ")");
        if (value.empty()) throw UsageError("--columns: \"" + choice.Spelled + "\" names no column");
        std::size_t position = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), position);
        if (error == std::errc() && end == value.data() + value.size()) {
            if (position == 0) throw UsageError("--columns: \"" + choice.Spelled + "\": positions count from 1");
            choice.Position = position;
        } else {
            choice.Name = std::string(value);
        }
        for (const ColumnChoice& earlier : choices)
            if (earlier.Of == choice.Of)
                throw UsageError("--columns: the role \"" + role + "\" is given twice (\"" + earlier.Spelled +
                                 "\" and \"" + choice.Spelled + "\")");
        if (!choices.empty() && (choices.front().Position == 0) != (choice.Position == 0))
            throw UsageError("--columns: give every role by name or every role by position (\"" +
                             choices.front().Spelled + "\", \"" + choice.Spelled + "\")");
        choices.push_back(std::move(choice));
    }
    if (choices.empty()) throw UsageError("--columns: give ROLE=NAME,... (" + roles + ")");
    return choices;
}

}  // namespace wvad
