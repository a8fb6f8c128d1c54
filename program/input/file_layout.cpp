/*
 * Turns the top of a bar file into a FileLayout along one of two routes, chosen in FindLayout by
 * the first --columns entry. The route by name maps the fields of each candidate line to roles and
 * stops at the first with nothing missing and no fault, keeping the nearest miss for the error
 * message. The route by position takes the first line that is not blank and tests its values for
 * numbers. Both fill Labels before AdoptColumns reads them, and both look ahead on copies of
 * BarLines, so the caller's cursor ends before the first row.
 */
#include "program/input/file_layout.h"

#include <optional>
#include <string_view>
#include <utility>

#include "program/input/first_row.h"
#include "program/input/header_roles.h"
#include "program/input/name_meaning.h"
#include "program/input/shown_text.h"

namespace wvad {

namespace {

constexpr std::size_t kNone = kNoColumn;

// A Time column wins alone; a Date comes next, joined by a Clock if there is one. With Date at 0
// and Clock at 1, TimeColumns is {0, 1}; with a Time at 2 as well it is {2}. Labels must be filled
// first, since a label is copied from it below.
void AdoptColumns(FileLayout& layout, const RoleColumns& column) {
    const auto at = [&](Role role) { return column[static_cast<std::size_t>(role)]; };
    if (at(Role::Time) != kNone) {
        layout.TimeColumns = {at(Role::Time)};
    } else if (at(Role::Date) != kNone) {
        layout.TimeColumns = {at(Role::Date)};
        if (at(Role::Clock) != kNone) layout.TimeColumns.push_back(at(Role::Clock));
    } else {
        // Reached only without a Time or a Date. The mapping must hold at least one of the three
        // roles, or kNone would be stored here and later used as an index into Labels.
        layout.TimeColumns = {at(Role::Clock)};
    }
    layout.Value[kOpen] = at(Role::Open);
    layout.Value[kHigh] = at(Role::High);
    layout.Value[kLow] = at(Role::Low);
    layout.Value[kClose] = at(Role::Close) != kNone ? at(Role::Close) : at(Role::Price);
    layout.Value[kVolume] = at(Role::Volume) != kNone ? at(Role::Volume) : at(Role::TickVolume);
    // Recorded only when a volume displaced the tick volume; a tick volume that serves as the
    // volume itself leaves both fields at their defaults.
    if (at(Role::Volume) != kNone && at(Role::TickVolume) != kNone) {
        layout.TickVolumeIgnored = layout.Labels[at(Role::TickVolume)];
        layout.TickVolumeColumn = at(Role::TickVolume);
    }
}

// What the rules chose for each role and what they passed over, for
// --verbose: "units; passed over \"Volumen\" (generic)".
void AdoptChoices(FileLayout& layout, const HeaderMapping& map) {
    std::array<std::string, kRoles> passed;
    const auto pass = [&](std::size_t role, std::size_t column, std::string_view why) {
        passed[role] +=
            (passed[role].empty() ? "" : ", ") + Shown(layout.Labels[column]) + " (" + std::string(why) + ")";
    };
    for (std::size_t k = 0; k < kRoles; ++k)
        for (const PassedOver& other : map.Passed[k]) pass(k, other.Column, SenseWord(other.Sense));
    for (const auto& [exact, other] : map.ExactOverOther)
        for (std::size_t k = 0; k < kRoles; ++k)
            if (map.Column[k] == exact) pass(k, other, "not named exactly");
    const auto close = static_cast<std::size_t>(Role::Close), price = static_cast<std::size_t>(Role::Price);
    if (map.Column[close] != kNone && map.Column[price] != kNone)
        pass(close, map.Column[price], "price-like, beside a close");
    const auto text = [&](Role role) {
        const auto k = static_cast<std::size_t>(role);
        if (passed[k].empty()) return std::string();
        return (map.Chosen[k] == NameSense::Plain ? "" : std::string(SenseWord(map.Chosen[k])) + "; ") +
               "passed over " + passed[k];
    };
    layout.TimeChoice = text(Role::Time);
    for (auto [value, role] : {std::pair{kOpen, Role::Open}, {kHigh, Role::High}, {kLow, Role::Low},
                               {kClose, Role::Close}, {kVolume, Role::Volume}})
        layout.ValueChoice[value] = text(role);
}

// The fields of the first line below the header that is not blank; none
// where it does not split.
std::vector<std::string_view> FirstRowBelow(BarLines lines, FieldSplitter splitter) {
    std::vector<std::string_view> fields;
    std::string fault;
    while (lines.Next())
        if (!IsBlankLine(lines.Line())) {
            // A line that fails to split is treated like no row at all. Its fault is dropped, as
            // this is only a look ahead on copies of the caller's cursor and splitter.
            if (!splitter.Split(lines.Line(), fields, fault)) fields.clear();
            break;
        }
    return fields;
}

// A market-data library's saved download: field names on the first row
// (Price heading the date column), then a row "Ticker,SYM,SYM,..." and a row
// "Date,,,...". Gives the ticker and leaves `lines` after the third row; or
// nothing, with `lines` as it was.
std::optional<std::string> TickerRows(BarLines& lines, const FieldSplitter& splitter, std::size_t width) {
    BarLines ahead = lines;
    FieldSplitter split = splitter;
    std::vector<std::string_view> fields;
    std::string fault;
    if (!ahead.Next() || !split.Split(ahead.Line(), fields, fault) || fields.size() != width ||
        NormalColumnName(fields[0]) != "ticker")
        return std::nullopt;
    // Copied now, because the next Split reuses `fields`. A blank cell still counts as a match:
    // the result then holds an empty string, which the caller's test tells apart from nothing.
    std::string ticker(TrimBlanks(fields.size() > 1 ? fields[1] : std::string_view()));
    if (!ahead.Next() || !split.Split(ahead.Line(), fields, fault) || fields.size() != width ||
        NormalColumnName(fields[0]) != "date")
        return std::nullopt;
    for (std::size_t i = 1; i < fields.size(); ++i)
        if (!TrimBlanks(fields[i]).empty()) return std::nullopt;
    lines = ahead;
    return ticker;
}

// The first of the first few lines that names every part; the lines above
// it are titles.
FileLayout FromHeader(BarLines& lines, const ReaderSettings& settings, const ReaderMessages& messages) {
    std::vector<std::string_view> fields;
    std::string fault;
    std::optional<HeaderMapping> best;
    std::size_t bestLine = 0;
    std::string bestText;
    std::vector<std::size_t> skipped;
    std::size_t splitFaultLine = 0;
    std::string splitFault;
    // The count is tested before Next, so no line past the last candidate is consumed; blank lines
    // do not use up the count.
    for (std::size_t candidates = 0; candidates < kHeaderSearch && lines.Next();) {
        const std::string_view line = lines.Line();
        if (IsBlankLine(line)) continue;
        ++candidates;
        lines.CheckText();
        FieldSplitter splitter(ChooseSeparator(line));
        if (!splitter.Split(line, fields, fault)) {
            if (splitFaultLine == 0) splitFaultLine = lines.Number(), splitFault = fault;
            skipped.push_back(lines.Number());
            continue;
        }
        HeaderMapping map = MapHeaderNames(fields, settings.Columns, FirstRowBelow(lines, splitter));
        // One recognised name may be chance in a title line, so a fault stops the search only from
        // two names on; below that the line is passed over.
        if (!map.Fault.empty() && map.Recognised >= 2) messages.Fail(lines.Number(), map.Fault);
        const std::size_t lineNumber = lines.Number();
        std::optional<std::string> ticker;
        auto& priceColumn = map.Column[static_cast<std::size_t>(Role::Price)];
        // TickerRows comes last in the chain because it moves `lines` when it succeeds; that is
        // also why the line number was taken above.
        if (map.Missing == " Date" && map.Fault.empty() && priceColumn == 0 &&
            map.Column[static_cast<std::size_t>(Role::Close)] != kNone &&
            (ticker = TickerRows(lines, splitter, fields.size()))) {
            // The reference is read before it is cleared. Leaving the Price role set would make
            // AdoptChoices list the date column as a price passed over beside the close.
            map.Column[static_cast<std::size_t>(Role::Date)] = priceColumn;
            priceColumn = kNone;
            map.Missing.clear();
        }
        if (map.Missing.empty() && map.Fault.empty()) {
            FileLayout layout;
            layout.Splitter = splitter;
            layout.HeaderLine = lineNumber;
            layout.Width = fields.size();
            for (const std::string_view label : fields) layout.Labels.emplace_back(TrimBlanks(label));
            if (ticker) {
                layout.Labels[0] = "Date";
                layout.Notes.push_back(messages.TickerRowsNote(layout.HeaderLine, *ticker));
            }
            AdoptColumns(layout, map.Column);
            AdoptChoices(layout, map);
            for (const auto& [exact, other] : map.ExactOverOther)
                layout.Notes.push_back(messages.ExactNameNote(lineNumber, layout.Labels[exact], layout.Labels[other]));
            for (const std::size_t title : skipped)
                layout.TitleLines += (layout.TitleLines.empty() ? "" : ", ") + std::to_string(title);
            // Must come last: it can insert a label and shift columns, while the steps above index
            // Labels by the header's own columns.
            TakeFieldAfterDate(lines, layout, settings.Order, messages);
            return layout;
        }
        // Strictly greater, so the earliest line wins a tie.
        if (!best || map.Recognised > best->Recognised) {
            best = std::move(map);
            bestLine = lines.Number();
            bestText = std::string(line);
        }
        skipped.push_back(lines.Number());
    }
    // A split fault is reported only when no candidate could be split. These calls must not
    // return, as `best` is dereferenced below.
    if (!best && splitFaultLine != 0) messages.Fail(splitFaultLine, splitFault);
    if (!best) messages.NoHeaderRow();
    if (best->NamedColumnMissing) messages.NamedColumnMissing(bestLine, best->Missing, bestText);
    // A first line that starts with a time is a bar: the file has no header.
    FieldSplitter splitter(ChooseSeparator(bestText));
    std::string positions;
    if (splitter.Split(bestText, fields, fault)) positions = PositionsExample(fields, settings.Order);
    messages.HeaderLacks(bestLine, best->Missing, bestText, positions, best->Suggestion, best->Remark);
}

// --columns by position: the first line is a bar when its values are all
// numbers, else a header, skipped, whose names label the columns when its
// rows are as wide as it is. The rows give the width, so that positions
// reach past a header that names fewer columns than its rows hold.
FileLayout ByPosition(BarLines& lines, const ReaderSettings& settings, const ReaderMessages& messages) {
    do {
        if (!lines.Next()) messages.NoRows();
    } while (IsBlankLine(lines.Line()));
    lines.CheckText();
    FileLayout layout;
    std::vector<std::string_view> fields;
    std::string fault;
    layout.Splitter = FieldSplitter(ChooseSeparator(lines.Line()));
    if (!layout.Splitter.Split(lines.Line(), fields, fault)) messages.Fail(lines.Number(), fault);

    // The values the first line holds at the positions given.
    bool numbers = true;
    for (const ColumnChoice& choice : settings.Columns) {
        const bool price = choice.Of == Role::Open || choice.Of == Role::High || choice.Of == Role::Low ||
                           choice.Of == Role::Close;
        // Positions count from 1. One past the end of this line is skipped here and left to
        // MapPositions, which is given the width found below.
        if ((price || choice.Of == Role::Volume) && choice.Position <= fields.size())
            numbers &= ReadsAsNumber(fields[choice.Position - 1], choice.Of == Role::Volume);
    }
    std::vector<std::string> names;
    std::size_t widthLine = lines.Number();
    layout.Width = fields.size();
    if (!numbers) {
        layout.HeaderLine = lines.Number();
        for (const std::string_view name : fields) names.emplace_back(TrimBlanks(name));
        BarLines ahead = lines;
        while (ahead.Next()) {
            if (IsBlankLine(ahead.Line())) continue;
            FieldSplitter splitter = layout.Splitter;
            // Without a row that splits, the header's own width stands, and a fault in the
            // positions is reported on its line.
            if (splitter.Split(ahead.Line(), fields, fault)) layout.Width = fields.size(), widthLine = ahead.Number();
            break;
        }
    }

    layout.WiderThanHeader = !names.empty() && names.size() < layout.Width;
    const HeaderMapping map = MapPositions(settings.Columns, layout.Width);
    if (!map.Fault.empty()) messages.Fail(widthLine, map.Fault);
    for (std::size_t i = 0; i < layout.Width; ++i) {
        std::string label = "column " + std::to_string(i + 1);
        // Names are used only when the header is as wide as the rows: seven names over seven
        // fields give "column 3 (High)"; six names over seven give plain "column 3", since a name
        // might sit over the wrong field.
        if (names.size() == layout.Width && !names[i].empty()) label += " (" + names[i] + ")";
        layout.Labels.push_back(std::move(label));
    }
    AdoptColumns(layout, map.Column);
    if (numbers) lines.Back();
    return layout;
}

}  // namespace

std::string FileLayout::TimeLabel() const {
    std::string label = Labels[TimeColumns[0]];
    if (TimeColumns.size() == 2 && TimeJoiner == " ") label += "/" + Labels[TimeColumns[1]];
    return label;
}

FileLayout FindLayout(BarLines& lines, const ReaderSettings& settings, const ReaderMessages& messages) {
    // Position 0 means a choice by name. Only the first entry is looked at, so the choices must be
    // all of one kind.
    const bool byPosition = !settings.Columns.empty() && settings.Columns.front().Position != 0;
    return byPosition ? ByPosition(lines, settings, messages) : FromHeader(lines, settings, messages);
}

}  // namespace wvad
