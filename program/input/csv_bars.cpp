// The reader's stages in order: the text as lines (bar_lines), where the
// bars are (file_layout), the decimal mark (decimal_mark), the rows read
// into bars (bar_rows) while the times' form is decided (time_form), and
// the words for all of it (reader_messages); a large file's rows in parts
// on several threads (row_parts). Here they are run, and what
// they found is told for --verbose.
#include "program/input/csv_bars.h"

#include <optional>
#include <utility>

#include "program/input/bar_lines.h"
#include "program/input/bar_rows.h"
#include "program/input/decimal_mark.h"
#include "program/input/file_layout.h"
#include "program/input/header_roles.h"
#include "program/input/line_ends.h"
#include "program/input/pasted_lines.h"
#include "program/input/reader_messages.h"
#include "program/input/row_parts.h"
#include "program/input/shown_text.h"
#include "program/input/time_form.h"

namespace wvad {

namespace {

constexpr const char* kValueWords[kBarValues] = {"open", "high", "low", "close", "volume"};

std::string HowRead(const BarLines& lines, const FileLayout& layout, const DecimalMark& mark, const TimeForm& times,
                    const BarFile& file, const RowSpan& span, std::string_view currency) {
    const char separator = layout.Splitter.Separator();
    std::string out = std::string("separator ") + (separator == '\t' ? "tab" : separator == ';' ? "';'" : "','");
    out += mark.Marks.Decimal == ',' ? ", decimal comma" : ", decimal point";
    if (!currency.empty()) out += ", currency sign " + Shown(currency);
    if (lines.CrLineEnds()) out += ", CR line ends";
    if (layout.HeaderLine != 0)
        out += "; header on line " + std::to_string(layout.HeaderLine);
    else
        out += "; no header";
    if (!layout.TitleLines.empty()) out += " (line " + layout.TitleLines + " skipped)";
    out += "; time " + Shown(times.Label()) + " as " + DescribeTimeShape(times.FirstShape(), times.Order());
    if (!layout.TimeChoice.empty()) out += " (" + layout.TimeChoice + ")";
    for (std::size_t k = 0; k < kBarValues; ++k) {
        out += std::string(", ") + kValueWords[k] + " " + Shown(layout.ValueLabel(static_cast<BarValue>(k)));
        if (!layout.ValueChoice[k].empty()) out += " (" + layout.ValueChoice[k] + ")";
    }
    if (!layout.TickVolumeIgnored.empty()) out += " (not " + Shown(layout.TickVolumeIgnored) + ")";
    out += "; " + Plural(file.Bars.size(), "bar", "bars") + " from line " + std::to_string(span.FirstLine) + " to " +
           std::to_string(span.LastLine) + (span.NewestFirst ? " (newest first)" : "") + ", " +
           Shown(file.Times.front()) + " to " + Shown(file.Times.back());
    return out;
}

// The bars from `lines` on, as `layout` places them; nothing when `orTicks`,
// every volume is zero and the file has a tick volume to read instead.
std::optional<BarFile> ReadRows(BarLines lines, const FileLayout& layout, const DecimalMark& mark,
                                const ReaderSettings& settings, const ReaderMessages& messages, bool orTicks) {
    TimeForm times(settings.Order, layout.TimeLabel(), messages, layout.TimeColumns.size() == 2);
    BarFile file;
    file.Notes = layout.Notes;
    BarRows rows(layout, mark, times, messages, file, settings.SkipBadRows);
    if (!ReadRowsInParts(lines, layout, mark, settings, messages, times, rows)) rows.ReadAll(lines);
    if (orTicks && rows.AllZeroVolume() && layout.TickVolumeColumn != kNoColumn) return std::nullopt;
    times.Finish(file.Bars, file.Times, &file.Nanos);
    const RowSpan span = rows.Finish(settings.Threads);
    file.HowRead = HowRead(lines, layout, mark, times, file, span, rows.CurrencySign());
    file.Zoned = times.FirstShape().HasZone;
    return file;
}

// The bars as `settings` read them; a row that cannot be read is raised as
// UnreadableRow.
BarFile ParseAsSet(std::string_view text, std::string_view name, const ReaderSettings& settings) {
    const ReaderMessages messages(name);
    const std::optional<std::string> pasted = UnwrapPastedLines(text);
    if (pasted) text = *pasted;
    const std::optional<MixedLineEnds> unmixed = UnmixLineEnds(text, settings.Threads);
    if (unmixed) text = unmixed->Text;
    BarLines lines(text, messages);
    FileLayout layout = FindLayout(lines, settings, messages);
    if (unmixed) layout.Notes.insert(layout.Notes.begin(), messages.MixedLineEndsNote(unmixed->Kinds));
    if (pasted) layout.Notes.insert(layout.Notes.begin(), messages.PastedLinesNote());
    const DecimalMark mark = DecideDecimalMark(lines, layout, settings.Decimal, messages, settings.Threads);
    if (auto file = ReadRows(lines, layout, mark, settings, messages, true)) return *std::move(file);
    // A terminal that wrote a real volume of 0 throughout: its tick volume counts instead.
    const std::string real = layout.ValueLabel(kVolume);
    layout.Value[kVolume] = layout.TickVolumeColumn;
    layout.TickVolumeIgnored = real;
    layout.Notes.push_back(messages.TickVolumeNote(real, layout.ValueLabel(kVolume)));
    return *ReadRows(lines, layout, mark, settings, messages, false);
}

// True when `trial` reads the file, or reads it past `row`.
bool ReadsPast(std::string_view text, std::string_view name, const ReaderSettings& trial, const UnreadableRow& row) {
    try {
        ParseAsSet(text, name, trial);
        return true;
    } catch (const CsvError& fault) {
        return fault.Line > row.Line;
    }
}

}  // namespace

BarFile ParseBarCsv(std::string_view text, std::string_view name, const ReaderSettings& settings) {
    try {
        return ParseAsSet(text, name, settings);
    } catch (const UnreadableRow& row) {
        // A refusal names only an option that, given, reads past the row:
        // tried here, on the file as it is.
        ReaderSettings trial = settings;
        char mark = 0;
        for (const char other : {',', '.'}) {
            trial.Decimal = other;
            if (mark == 0 && row.Value && settings.Decimal == 0 && ReadsPast(text, name, trial, row)) mark = other;
        }
        trial = settings;
        trial.SkipBadRows = true;
        ReaderMessages::RefuseBadRow(row, mark, mark == 0 && ReadsPast(text, name, trial, row));
    }
}

}  // namespace wvad
