/*
 * Settles which header column serves as the volume and which as the time when several names could
 * fit. Both choosers take candidates already picked out by column number and fill one
 * CandidateChoice, testing the cases in a fixed order and returning at the first that decides. A
 * Fault is set before any column is stored, so a faulted choice still has kNoColumn. Refusal words
 * the faults where several columns compete, pairing the reason with a --columns option for each
 * contender.
 */
#include "program/input/candidate_rules.h"

#include <algorithm>

#include "program/input/name_meaning.h"
#include "program/input/shown_text.h"

namespace wvad {

namespace {

// What a volume name counts, as the rules rank it: units, then a generic
// name, then turnover (never the volume by itself).
int Rank(NameSense sense) {
    switch (sense) {
        case NameSense::Units: return 3;
        case NameSense::Plain: return 2;
        // Turnover lands here, and rank 1 is what ChooseVolume tests for to decline a volume. A
        // Currency sense never gets this far, as ChooseVolume returns while one is unresolved.
        default: return 1;
    }
}

// Three columns a, b, c come out as "a, b and c", two as "a and b".
std::string Listed(const std::vector<std::string_view>& fields, const std::vector<std::size_t>& columns) {
    std::string out;
    for (std::size_t k = 0; k < columns.size(); ++k)
        out += (k == 0 ? "" : k + 1 == columns.size() ? " and " : ", ") + Shown(fields[columns[k]]);
    return out;
}

// `dateColumn`, if among `columns`, is named as the date rather than the time.
std::string Refusal(std::string_view role, const std::vector<std::string_view>& fields,
                    const std::vector<std::size_t>& columns, std::string_view why, std::size_t dateColumn = kNoColumn,
                    std::string_view dateRole = {}) {
    std::string options;
    for (std::size_t k = 0; k < columns.size(); ++k)
        options +=
            (k == 0 ? "" : " or ") + ColumnsOptionFor(columns[k] == dateColumn ? dateRole : role, fields[columns[k]]);
    return "columns " + Listed(fields, columns) + " could each be the " + std::string(role) + " (" + std::string(why) +
           "); choose one: " + options;
}

}  // namespace

// Column numbers index both `fields` and `normalNames`, so the two must cover every candidate's
// column.
CandidateChoice ChooseVolume(const std::vector<Candidate>& candidates, const std::vector<std::string_view>& fields,
                             const std::vector<std::string>& normalNames, std::string_view symbol) {
    CandidateChoice choice;
    // A copy, because the symbol may turn a Currency sense into a more definite one, and the
    // ranking below must see that result.
    std::vector<Candidate> sided = candidates;
    std::vector<std::size_t> unsided;
    for (Candidate& candidate : sided) {
        if (candidate.Sense != NameSense::Currency) continue;
        if (!symbol.empty()) candidate.Sense = CurrencySide(symbol, candidate.Currency);
        if (candidate.Sense == NameSense::Currency) unsided.push_back(candidate.Column);
    }
    // One currency column with no known side stops the whole choice, even beside a column that
    // names units, since it could itself be the units. Columns known to be turnover are not
    // offered.
    if (!unsided.empty()) {
        std::vector<std::size_t> all;
        for (const Candidate& candidate : sided)
            if (candidate.Sense != NameSense::Turnover) all.push_back(candidate.Column);
        const std::string why = symbol.empty() ? "no symbol column names the pair, so nothing says which currency "
                                                 "is its base, counted in units, and which its quote, in money"
                                               : "the symbol " + Shown(symbol) + " names neither currency as the base";
        if (all.size() == 1)
            choice.Fault = "column " + Shown(fields[all[0]]) + " is one currency's volume, and " + why +
                           "; if it counts units: " + ColumnsOptionFor("volume", fields[all[0]]);
        else
            choice.Fault = Refusal("volume", fields, all, why);
        return choice;
    }

    // Without this return `top` would stay empty and top.front() below would be undefined.
    if (sided.empty()) return choice;
    int best = 0;
    for (const Candidate& candidate : sided) best = std::max(best, Rank(candidate.Sense));
    std::vector<std::size_t> top;
    for (const Candidate& candidate : sided)
        if (Rank(candidate.Sense) == best) top.push_back(candidate.Column);
    if (best == 1) {
        // Turnover alone: no volume, and the message says why.
        choice.Remark =
            Listed(fields, top) + (top.size() == 1 ? " is turnover" : " are turnover") + ", not a volume of units";
        return choice;
    }
    if (top.size() > 1) {
        // The role's own name ("volume") before another generic one, as ever.
        const auto named = [&](std::size_t i) { return normalNames[i] == "volume"; };
        const auto exact = std::find_if(top.begin(), top.end(), named);
        // Applies to generic names only: two unit columns are refused even if one is called
        // "volume". Exactly one match also guarantees that `exact` can be dereferenced; two
        // columns both named "volume" are refused.
        const bool one = best == 2 && std::count_if(top.begin(), top.end(), named) == 1;
        if (!one) {
            choice.Fault =
                Refusal("volume", fields, top,
                        best == 3 ? "each names units" : "each a generic volume name, none saying what it counts");
            return choice;
        }
        for (const std::size_t other : top)
            if (other != *exact) choice.ExactOverOther.emplace_back(*exact, other);
        top = {*exact};
    }
    choice.Column = top.front();
    // Equal-ranked losers are already in ExactOverOther, so only lower ranks go to Passed. With
    // units in column 4, a generic name in 2 and turnover in 5, column 4 wins and Passed holds 2
    // and 5.
    for (const Candidate& candidate : sided) {
        if (candidate.Column == choice.Column)
            choice.Sense = candidate.Sense;
        else if (Rank(candidate.Sense) < best)
            choice.Passed.push_back({candidate.Column, candidate.Sense});
    }
    return choice;
}

CandidateChoice ChooseTime(const std::vector<std::size_t>& generic, const std::vector<Candidate>& named,
                           const std::vector<std::string_view>& fields, std::size_t dateColumn,
                           std::string_view dateRole) {
    CandidateChoice choice;
    std::vector<std::size_t> open;
    for (const Candidate& candidate : named)
        if (candidate.Sense == NameSense::OpenTime) open.push_back(candidate.Column);
    if (open.size() > 1) {
        choice.Fault = Refusal("time", fields, open, "each names the bar's open time");
        return choice;
    }
    // A single open time wins however many generic times there are, so this must precede the
    // generic count. `dateColumn` is not recorded as passed over.
    if (open.size() == 1) {
        choice.Column = open[0];
        choice.Sense = NameSense::OpenTime;
        for (const std::size_t column : generic) choice.Passed.push_back({column, NameSense::Plain});
        for (const Candidate& candidate : named)
            if (candidate.Column != open[0]) choice.Passed.push_back({candidate.Column, candidate.Sense});
        return choice;
    }
    if (generic.size() > 1) {
        choice.Fault = Refusal("time", fields, generic, "each a generic name of a whole time");
        return choice;
    }
    if ((generic.size() == 1 || dateColumn != kNoColumn) && !named.empty()) {
        // A generic time beside the bar's close or update time may be either.
        std::vector<std::size_t> all = generic;
        if (dateColumn != kNoColumn) all.push_back(dateColumn);
        for (const Candidate& candidate : named) all.push_back(candidate.Column);
        choice.Fault = Refusal("time", fields, all, "no open time among them, and a generic name may be any of them",
                               dateColumn, dateRole);
        return choice;
    }
    // A close or update time standing alone is not taken: Column stays kNoColumn, with neither
    // Fault nor Remark. The same holds for a lone `dateColumn`.
    if (generic.size() == 1) choice.Column = generic[0];
    return choice;
}

}  // namespace wvad
