/*
 * Settles which column of a table plays which role, and words the fault or the --columns option to
 * show when that fails. MapHeaderNames works by name: explicit choices claim their columns first,
 * the remaining fields get a role from MeaningOfName, volume and whole-time candidates wait for
 * ChooseVolume and ChooseTime, and roles still empty are reported last. MapPositions does it from
 * given positions alone. Both fill one HeaderMapping as they go, and a Fault once set is not
 * replaced by a later one.
 */
#include "program/input/header_roles.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "program/input/bar_number.h"
#include "program/input/bar_time.h"
#include "program/input/candidate_rules.h"
#include "program/input/name_meaning.h"
#include "program/input/shown_text.h"

namespace wvad {

namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The first row's text in `column` reads as the role `word` names: a time,
// or a number (or no value); true where there is no first row to tell.
bool FirstRowReadsAs(std::string_view word, const std::vector<std::string_view>& firstRow, std::size_t column) {
    // No first row at all passes as true, but a first row too short to reach the column is false:
    // column 5 of a five-field row has no value to judge.
    if (column >= firstRow.size()) return firstRow.empty();
    const std::string_view text = Trim(firstRow[column]);
    if (word == "time") {
        // The file's date order is not known here, so a text that reads in any one of the three
        // orders counts as a time.
        for (const DateOrder order : {DateOrder::Undecided, DateOrder::DayFirst, DateOrder::MonthFirst})
            if (ParseBarTime(text, order)) return true;
        return false;
    }
    double ignored = 0;
    const bool volume = word == "volume";
    // Point and comma are tried both ways round, and one that reads is enough. Only the result
    // matters; the parsed value is dropped.
    for (const NumberMarks marks : {NumberMarks{'.', ','}, NumberMarks{',', '.'}}) {
        const NumberResult result = ParseBarNumber(text, marks, volume, ignored);
        if (result == NumberResult::Ok || result == NumberResult::Missing) return true;
    }
    return false;
}

}  // namespace

std::string ColumnsOptionFor(std::string_view role, std::string_view field) {
    std::string_view name = Trim(field);
    // Each turn peels one matching pair of quotes or angle brackets and the blanks inside it, so
    // "<VOL>" in double quotes becomes <VOL>, then VOL. The length test keeps a lone quote from
    // counting as both ends of a pair.
    for (bool stripped = true; stripped && name.size() >= 2;) {
        stripped = (name.front() == '"' && name.back() == '"') || (name.front() == '\'' && name.back() == '\'') ||
                   (name.front() == '<' && name.back() == '>');
        if (stripped) name = Trim(name.substr(1, name.size() - 2));
    }
    // Role and name are quoted together as one shell word, so a name with a blank, such as Vol
    // BTC, gives --columns "volume=Vol BTC".
    return "--columns " + ShellWord(std::string(role) + "=" + std::string(name));
}

std::string ShellWord(const std::string& option) {
    // Bytes from 0x80 up pass as plain, which leaves UTF-8 names unquoted; the cast is needed
    // because char may be signed. An empty option is plain too and comes back empty, which
    // MapHeaderNames relies on when it has nothing to suggest.
    const bool plain = std::all_of(option.begin(), option.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               (c >= '0' && c <= '9') || std::string_view("=._/+-:%@,").find(c) != std::string_view::npos;
    });
    if (plain) return option;
    // Double quotes mean the same to a POSIX shell and to Windows' command line.
    if (option.find_first_of("\"$`\\!") == std::string::npos) return "\"" + option + "\"";
    return "'" + option + "'";
}

HeaderMapping MapHeaderNames(const std::vector<std::string_view>& fields, const std::vector<ColumnChoice>& choices,
                             const std::vector<std::string_view>& firstRow) {
    HeaderMapping map;
    // Zero is a real column, so the array's own zeros could not stand for "none".
    map.Column.fill(kNoColumn);
    map.Chosen.fill(NameSense::Plain);
    std::vector<std::string> names;
    names.reserve(fields.size());
    for (const auto field : fields) names.push_back(NormalColumnName(field));
    std::vector<bool> claimed(fields.size(), false);

    bool explicitTime = false, explicitDate = false, explicitClose = false, explicitVolume = false;
    // The flags are gathered in a pass of their own, so that a time listed before its date in
    // --columns is still taken as the time of day below.
    for (const ColumnChoice& choice : choices) {
        explicitTime |= choice.Of == Role::Time;
        explicitDate |= choice.Of == Role::Date;
    }
    for (const ColumnChoice& choice : choices) {
        const std::string wanted = NormalColumnName(choice.Name);
        // Where the header repeats a name, the first column of that name is taken.
        const auto found = std::find(names.begin(), names.end(), wanted);
        if (found == names.end()) {
            // Goes on to the next choice rather than returning, so that the message lists every
            // name not found.
            map.Missing += " " + choice.Spelled;
            continue;
        }
        const auto i = static_cast<std::size_t>(found - names.begin());
        Role role = choice.Of;
        if (role == Role::Time && explicitDate) role = Role::Clock;
        map.Column[static_cast<std::size_t>(role)] = i;
        claimed[i] = true;
        explicitClose |= role == Role::Close;
        explicitVolume |= role == Role::Volume;
        ++map.Recognised;
    }
    if (!map.Missing.empty()) {
        map.Missing = "no column named by --columns" + map.Missing;
        // Returns before any role is worked out from the header, so Suggestion stays empty here.
        map.NamedColumnMissing = true;
        return map;
    }

    // The volume and the whole time go to the rules that choose among candidates.
    std::vector<Candidate> volumes, namedTimes;
    std::vector<std::size_t> genericTimes;
    std::size_t symbolColumn = kNoColumn;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (claimed[i]) continue;
        if (IsSymbolName(names[i])) symbolColumn = i;
        const auto meaning = MeaningOfName(fields[i]);
        if (!meaning) continue;
        const Role role = meaning->Of;
        const bool timeRole = role == Role::Time || role == Role::Date || role == Role::Clock;
        // A chosen time rules out all time columns found by name; a date chosen alone still lets a
        // time of day be found beside it.
        if (timeRole && explicitTime) continue;
        if (timeRole && explicitDate && role != Role::Clock) continue;
        // Price is dropped along with Close because either one fills the close in the checks at
        // the end; tick volume goes with Volume in the same way.
        if ((role == Role::Close || role == Role::Price) && explicitClose) continue;
        if ((role == Role::Volume || role == Role::TickVolume) && explicitVolume) continue;
        // Derived columns are only noted as passed over. They take no role and do not count as
        // recognised.
        if (meaning->Sense == NameSense::Derived) {
            map.Passed[static_cast<std::size_t>(role)].push_back({i, NameSense::Derived});
            continue;
        }
        if (role == Role::Volume) {
            // Counted as recognised now, though the column is set only when adopt runs after the
            // loop.
            volumes.push_back({i, meaning->Sense, meaning->Currency});
            ++map.Recognised;
            continue;
        }
        if (role == Role::Time) {
            if (meaning->Sense == NameSense::Plain)
                genericTimes.push_back(i);
            else
                namedTimes.push_back({i, meaning->Sense, {}});
            ++map.Recognised;
            continue;
        }
        auto& slot = map.Column[static_cast<std::size_t>(role)];
        // The role's own name ("close") wins over another ("schluss").
        const std::string_view word = RoleWord(role);
        // True when exactly one of the two names is the role's own. With "schluss" in column 2 and
        // "close" in column 5, the pair (5, 2) is recorded and the slot moves to 5; in the
        // opposite order the slot stays where it is.
        if (slot != kNoColumn && !claimed[slot] && (names[i] == word) != (names[slot] == word)) {
            const std::size_t exact = names[i] == word ? i : slot;
            map.ExactOverOther.emplace_back(exact, exact == i ? slot : i);
            slot = exact;
            continue;
        }
        if (slot != kNoColumn) {
            // Two names of one price (or tick volume), neither its own: no rule says which.
            const bool price = role == Role::Open || role == Role::High || role == Role::Low || role == Role::Close ||
                               role == Role::Price;
            // A price is asked for as "close" and a tick volume as "volume". Other roles have no
            // option here and fall to the "appears twice" fault.
            const char* option = price ? (role == Role::Price ? "close" : RoleWord(role))
                                       : role == Role::TickVolume ? "volume" : nullptr;
            // Two columns of the same name are left to the next fault, since naming them in an
            // option could not tell them apart.
            if (map.Fault.empty() && names[i] != names[slot] && option)
                map.Fault = "columns " + Shown(fields[slot]) + " and " + Shown(fields[i]) + " could each be the " +
                            option + " (two names of it, neither \"" + option + "\" itself); choose one: " +
                            ColumnsOptionFor(option, fields[slot]) + " or " + ColumnsOptionFor(option, fields[i]);
            // Columns are counted from 1 for the reader: indexes 2 and 5 are shown as 3 and 6.
            if (map.Fault.empty())
                map.Fault = "column " + Shown(fields[i]) + " appears twice (columns " + std::to_string(slot + 1) +
                            " and " + std::to_string(i + 1) + ")";
            continue;
        }
        slot = i;
        ++map.Recognised;
    }
    // Merges a rule's choice into the map. The rule's passed columns go ahead of the derived ones
    // noted in the loop, and Chosen is set only after that merge, so it stays Plain where nothing
    // was passed over.
    const auto adopt = [&](Role role, CandidateChoice choice) {
        const auto k = static_cast<std::size_t>(role);
        if (map.Fault.empty()) map.Fault = std::move(choice.Fault);
        if (choice.Column != kNoColumn) map.Column[k] = choice.Column;
        map.ExactOverOther.insert(map.ExactOverOther.end(), choice.ExactOverOther.begin(), choice.ExactOverOther.end());
        map.Passed[k].insert(map.Passed[k].begin(), choice.Passed.begin(), choice.Passed.end());
        if (!map.Passed[k].empty()) map.Chosen[k] = choice.Sense;
        if (!choice.Remark.empty()) map.Remark = std::move(choice.Remark);
    };
    if (!explicitTime && !explicitDate) {
        const bool dated = map.Column[static_cast<std::size_t>(Role::Date)] != kNoColumn;
        // The rule gets the date column if there is one, else the time-of-day column, which may
        // itself be kNoColumn.
        const std::size_t date = map.Column[static_cast<std::size_t>(dated ? Role::Date : Role::Clock)];
        adopt(Role::Time, ChooseTime(genericTimes, namedTimes, fields, date, dated ? "date" : "time"));
    }
    if (!explicitVolume) {
        // kNoColumn is the largest size_t, so this one comparison also covers a header without a
        // symbol column and an empty first row.
        const std::string_view symbol =
            symbolColumn < firstRow.size() ? Trim(firstRow[symbolColumn]) : std::string_view();
        adopt(Role::Volume, ChooseVolume(volumes, fields, names, symbol));
    }

    const auto has = [&](Role role) { return map.Column[static_cast<std::size_t>(role)] != kNoColumn; };
    const auto at = [&](Role role) { return map.Column[static_cast<std::size_t>(role)]; };
    // A whole time beside a separate date or time of day leaves two readings. The date option is
    // offered only where a date column exists.
    if (has(Role::Time) && (has(Role::Date) || has(Role::Clock)) && map.Fault.empty()) {
        const std::size_t other = has(Role::Date) ? at(Role::Date) : at(Role::Clock);
        map.Fault = "columns " + Shown(fields[other]) + " and " + Shown(fields[at(Role::Time)]) +
                    " could both be the time; choose one with " + ColumnsOptionFor("time", fields[at(Role::Time)]) +
                    (has(Role::Date) ? " or " + ColumnsOptionFor("date", fields[other]) : "");
    }
    std::vector<const char*> missingRoles;  // as --columns names them
    // The label goes into the message and the word into the --columns suggestion; the two differ
    // for "Date", which is asked for as "time".
    const auto lacks = [&](const char* label, const char* word) {
        map.Missing += std::string(" ") + label;
        missingRoles.push_back(word);
    };
    if (!has(Role::Time) && !has(Role::Date) && !has(Role::Clock)) lacks("Date", "time");
    for (auto [role, label, word] : {std::tuple{Role::Open, "Open", "open"}, {Role::High, "High", "high"},
                                     {Role::Low, "Low", "low"}})
        if (!has(role)) lacks(label, word);
    if (!has(Role::Close) && !has(Role::Price)) lacks("Close", "close");
    // Tick volume will do for the volume. With either found, a remark on what the header holds
    // instead of the missing role has nothing left to explain.
    if (!has(Role::Volume) && !has(Role::TickVolume)) lacks("Volume", "volume");
    else
        map.Remark.clear();
    // The one column left over is the one missing role's, most likely;
    // never one whose name says it is turnover or derived.
    const auto passedOver = [&](std::size_t i) {
        for (const auto& passed : map.Passed)
            for (const PassedOver& p : passed)
                if (p.Column == i && (p.Sense == NameSense::Derived || p.Sense == NameSense::Turnover)) return true;
        // Turnover candidates are looked up here as well, so that they are kept out of the
        // suggestion even if ChooseVolume did not list them as passed over.
        for (const Candidate& volume : volumes)
            if (volume.Column == i && volume.Sense == NameSense::Turnover) return true;
        return false;
    };
    std::vector<std::size_t> unplaced;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (!Trim(fields[i]).empty() && std::find(map.Column.begin(), map.Column.end(), i) == map.Column.end() &&
            !passedOver(i))
            unplaced.push_back(i);
    // With only the volume missing and one column left, "Stuecke", whose first value reads as a
    // number, this gives volume=Stuecke. With high and low missing it gives high=NAME,low=NAME.
    for (const char* word : missingRoles) {
        // Only where its first value reads as the role's would: the option then gets past the header.
        const bool named =
            missingRoles.size() == 1 && unplaced.size() == 1 && FirstRowReadsAs(word, firstRow, unplaced[0]);
        map.Suggestion += std::string(map.Suggestion.empty() ? "" : ",") + word + "=" +
                          (named ? std::string(Trim(fields[unplaced[0]])) : "NAME");
    }
    map.Suggestion = ShellWord(map.Suggestion);
    return map;
}

HeaderMapping MapPositions(const std::vector<ColumnChoice>& choices, std::size_t width) {
    HeaderMapping map;
    map.Column.fill(kNoColumn);
    // With a date given, "time" is the time of day beside it.
    bool date = false;
    for (const ColumnChoice& choice : choices) date |= choice.Of == Role::Date;
    for (const ColumnChoice& choice : choices) {
        // Positions count from 1, so one equal to the width is the last field and still valid.
        if (choice.Position > width) {
            map.Fault = "--columns " + choice.Spelled + ": the line has only " + std::to_string(width) +
                        (width == 1 ? " field" : " fields");
            return map;
        }
        const Role role = choice.Of == Role::Time && date ? Role::Clock : choice.Of;
        map.Column[static_cast<std::size_t>(role)] = choice.Position - 1;
        ++map.Recognised;
    }
    const auto has = [&](Role role) { return map.Column[static_cast<std::size_t>(role)] != kNoColumn; };
    // Clock needs no check: a time becomes Clock only when a date was given.
    if (!has(Role::Time) && !has(Role::Date)) map.Missing += " time";
    for (Role role : {Role::Open, Role::High, Role::Low, Role::Close, Role::Volume})
        if (!has(role)) map.Missing += std::string(" ") + RoleWord(role);
    // Close and Volume themselves are needed here; no price or tick volume stands in for them as
    // it does with a header.
    if (!map.Missing.empty())
        map.Fault = "--columns gives no position for" + map.Missing +
                    "; by position it needs time (or date), open, high, low, close and volume";
    return map;
}

}  // namespace wvad
