/*
 * Maps column names to roles, roles to words for messages, and the --columns text to a list of
 * choices. RoleOfName compares byte for byte, so its caller has to pass names through
 * NormalColumnName first; ParseColumnsOption does the same with its role words. It raises at the
 * first bad item, so a list it returns has at least one choice, no role twice, and only names or
 * only positions.
 */
#include "program/input/columns.h"

#include <charconv>
#include <utility>

#include "program/input/header_names.h"
#include "program/usage_error.h"

namespace wvad {

namespace {

// The only words --columns takes before the '='. Clock, Price and TickVolume have none, so "time"
// means Time even beside "date".
constexpr std::pair<std::string_view, Role> kOptionRoles[] = {
    {"date", Role::Date}, {"time", Role::Time},   {"open", Role::Open},     {"high", Role::High},
    {"low", Role::Low},   {"close", Role::Close}, {"volume", Role::Volume},
};


// The capitals of the Latin and Cyrillic letters that column names in
// European languages begin with ("Último", "Цена", "Şimdi") in small letters,
// so that names compare in any letter case. Both bytes of a two-byte UTF-8
// letter, changed in place.
void LowerTwoByteLetter(char& lead, char& next) {
    const auto a = static_cast<unsigned char>(lead), b = static_cast<unsigned char>(next);
    // Leaves anything but a whole two-byte letter alone. NormalColumnName counts on this, as it
    // also calls here at ASCII and continuation bytes.
    if (a < 0xC2 || a > 0xDF || (b & 0xC0) != 0x80) return;
    const unsigned code = (a & 0x1Fu) << 6 | (b & 0x3Fu);
    unsigned lower = code;
    if (code >= 0xC0 && code <= 0xDE && code != 0xD7)
        lower = code + 0x20;  // Latin-1: À to Þ
    else if ((code >= 0x100 && code <= 0x137) || (code >= 0x14A && code <= 0x177))
        lower = code | 1;  // Latin Extended-A: capitals even
    else if ((code >= 0x139 && code <= 0x148) || (code >= 0x179 && code <= 0x17E))
        lower = code + (code & 1);  // capitals odd
    else if (code >= 0x410 && code <= 0x42F)
        lower = code + 0x20;  // Cyrillic А to Я
    else if (code >= 0x400 && code <= 0x40F)
        lower = code + 0x50;  // Ѐ to Џ
    // Both bytes are rebuilt because the lead can change too: Р is 0x420, bytes D0 A0, and becomes
    // 0x440, bytes D1 80. Results stay below 0x800, so the length never changes.
    lead = static_cast<char>(0xC0 | (lower >> 6));
    next = static_cast<char>(0x80 | (lower & 0x3F));
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string NormalColumnName(std::string_view name) {
    name = Trim(name);
    // Peels nested wrappers one pair a turn: "<DATE>" in quotes gives <DATE>, then DATE. The size
    // check keeps a lone quote from counting as both ends of a pair, and size() - 2 from wrapping
    // below zero.
    for (bool stripped = true; stripped && name.size() >= 2;) {
        stripped = (name.front() == '"' && name.back() == '"') || (name.front() == '\'' && name.back() == '\'') ||
                   (name.front() == '<' && name.back() == '>');
        if (stripped) name = Trim(name.substr(1, name.size() - 2));
    }
    std::string out(name);
    for (std::size_t i = 0; i < out.size(); ++i) {
        char& c = out[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (i + 1 < out.size()) LowerTwoByteLetter(out[i], out[i + 1]);
    }
    return out;
}

std::optional<Role> RoleOfName(std::string_view normalName) {
    for (const HeaderName& known : kHeaderNames)
        if (known.Name == normalName) return known.Of;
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
        // A comma at the very end leaves nothing more to read and is accepted, while
        // "open=1,,high=2" yields an empty item, refused for lack of an '='.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        const std::size_t equals = item.find('=');
        if (equals == std::string_view::npos)
            throw UsageError("--columns: \"" + std::string(item) + "\" is not ROLE=NAME or ROLE=N (" + roles + ")");
        ColumnChoice choice;
        choice.Spelled = std::string(item);
        const std::string role = NormalColumnName(item.substr(0, equals));
        const std::string_view value = Trim(item.substr(equals + 1));
        // Of already starts as Time, so a separate flag has to tell an unknown word from "time".
        bool known = false;
        for (const auto& [word, meaning] : kOptionRoles)
            if (word == role) choice.Of = meaning, known = true;
        if (!known)
            throw UsageError("--columns: unknown role \"" + role + "\" in \"" + choice.Spelled + "\" (" + roles + ")");
        if (value.empty()) throw UsageError("--columns: \"" + choice.Spelled + "\" names no column");
        std::size_t position = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), position);
        // A position only if digits fill the whole value: "5" is one, "5 day" is a name. "-1" and
        // a number too large for size_t fail to parse and are kept as names too.
        if (error == std::errc() && end == value.data() + value.size()) {
            // 0 has to be refused, as a Position of 0 marks a choice made by name.
            if (position == 0) throw UsageError("--columns: \"" + choice.Spelled + "\": positions count from 1");
            choice.Position = position;
        } else {
            choice.Name = std::string(value);
        }
        for (const ColumnChoice& earlier : choices)
            if (earlier.Of == choice.Of)
                throw UsageError("--columns: the role \"" + role + "\" is given twice (\"" + earlier.Spelled +
                                 "\" and \"" + choice.Spelled + "\")");
        // Comparing with the first choice is enough, since each later one had to agree with it to
        // be added.
        if (!choices.empty() && (choices.front().Position == 0) != (choice.Position == 0))
            throw UsageError("--columns: give every role by name or every role by position (\"" +
                             choices.front().Spelled + "\", \"" + choice.Spelled + "\")");
        choices.push_back(std::move(choice));
    }
    if (choices.empty()) throw UsageError("--columns: give ROLE=NAME,... (" + roles + ")");
    return choices;
}

}  // namespace wvad
