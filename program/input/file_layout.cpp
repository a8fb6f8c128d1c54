#include "program/input/file_layout.h"

#include <optional>
#include <string_view>
#include <utility>

#include "program/input/bar_number.h"
#include "program/input/bar_time.h"
#include "program/input/header_roles.h"

namespace wvad {

namespace {

constexpr std::size_t kNone = kNoColumn;

void AdoptColumns(FileLayout& layout, const RoleColumns& column) {
    const auto at = [&](Role role) { return column[static_cast<std::size_t>(role)]; };
    if (at(Role::Time) != kNone) {
        layout.TimeColumns = {at(Role::Time)};
    } else if (at(Role::Date) != kNone) {
        layout.TimeColumns = {at(Role::Date)};
        if (at(Role::Clock) != kNone) layout.TimeColumns.push_back(at(Role::Clock));
    } else {
        layout.TimeColumns = {at(Role::Clock)};
    }
    layout.Value[kOpen] = at(Role::Open);
    layout.Value[kHigh] = at(Role::High);
    layout.Value[kLow] = at(Role::Low);
    layout.Value[kClose] = at(Role::Close) != kNone ? at(Role::Close) : at(Role::Price);
    layout.Value[kVolume] = at(Role::Volume) != kNone ? at(Role::Volume) : at(Role::TickVolume);
    if (at(Role::Volume) != kNone && at(Role::TickVolume) != kNone) {
        layout.TickVolumeIgnored = layout.Labels[at(Role::TickVolume)];
        layout.TickVolumeColumn = at(Role::TickVolume);
    }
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
        HeaderMapping map = MapHeaderNames(fields, settings.Columns);
        if (!map.Fault.empty() && map.Recognised >= 2) messages.Fail(lines.Number(), map.Fault);
        const std::size_t lineNumber = lines.Number();
        std::optional<std::string> ticker;
        auto& priceColumn = map.Column[static_cast<std::size_t>(Role::Price)];
        if (map.Missing == " Date" && map.Fault.empty() && priceColumn == 0 &&
            map.Column[static_cast<std::size_t>(Role::Close)] != kNone &&
            (ticker = TickerRows(lines, splitter, fields.size()))) {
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
            for (const auto& [exact, other] : map.ExactOverOther)
                layout.Notes.push_back(messages.ExactNameNote(lineNumber, layout.Labels[exact], layout.Labels[other]));
            for (const std::size_t title : skipped)
                layout.TitleLines += (layout.TitleLines.empty() ? "" : ", ") + std::to_string(title);
            return layout;
        }
        if (!best || map.Recognised > best->Recognised) {
            best = std::move(map);
            bestLine = lines.Number();
            bestText = std::string(line);
        }
        skipped.push_back(lines.Number());
    }
    if (!best && splitFaultLine != 0) messages.Fail(splitFaultLine, splitFault);
    if (!best) messages.NoHeaderRow();
    if (best->NamedColumnMissing) messages.NamedColumnMissing(bestLine, best->Missing, bestText);
    // A first line that starts with a time is a bar: the file has no header.
    FieldSplitter splitter(ChooseSeparator(bestText));
    const bool headerless =
        splitter.Split(bestText, fields, fault) && !fields.empty() && ParseBarTime(fields[0]).has_value();
    messages.HeaderLacks(bestLine, best->Missing, bestText, headerless, best->Suggestion);
}

// --columns by position: the first line is a bar when its values are all
// numbers, else a header that gives the columns their labels.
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
    layout.Width = fields.size();

    const HeaderMapping map = MapPositions(settings.Columns, layout.Width);
    if (!map.Fault.empty()) messages.Fail(lines.Number(), map.Fault);
    const RoleColumns& column = map.Column;

    bool numbers = true;
    for (Role role : {Role::Open, Role::High, Role::Low, Role::Close, Role::Volume}) {
        double ignored = 0;
        const auto text = fields[column[static_cast<std::size_t>(role)]];
        numbers &= ParseBarNumber(text, {'.', ','}, role == Role::Volume, ignored) == NumberResult::Ok ||
                   ParseBarNumber(text, {',', '.'}, role == Role::Volume, ignored) == NumberResult::Ok;
    }
    for (std::size_t i = 0; i < layout.Width; ++i) {
        std::string label = "column " + std::to_string(i + 1);
        if (!numbers && !TrimBlanks(fields[i]).empty()) label += " (" + std::string(TrimBlanks(fields[i])) + ")";
        layout.Labels.push_back(std::move(label));
    }
    AdoptColumns(layout, column);
    if (numbers)
        lines.Back();
    else
        layout.HeaderLine = lines.Number();
    return layout;
}

}  // namespace

std::string FileLayout::TimeLabel() const {
    std::string label = Labels[TimeColumns[0]];
    if (TimeColumns.size() == 2) label += "/" + Labels[TimeColumns[1]];
    return label;
}

FileLayout FindLayout(BarLines& lines, const ReaderSettings& settings, const ReaderMessages& messages) {
    const bool byPosition = !settings.Columns.empty() && settings.Columns.front().Position != 0;
    return byPosition ? ByPosition(lines, settings, messages) : FromHeader(lines, settings, messages);
}

}  // namespace wvad
