/*
 * Words what the reader has to tell the user and decides how it is delivered. Refusals are thrown:
 * as CsvError for a fault that ends the read, as UnreadableRow for a row that could not be read,
 * which RefuseBadRow can later turn into a CsvError. Notes and warnings are returned as strings,
 * so the caller decides where they go. Messages open with the file's name, and with a line number
 * where one line can be pointed at. The methods detect nothing themselves: the caller has found
 * the fault and passes in the line, the label and the offending text.
 */
#include "program/input/reader_messages.h"

#include "program/input/columns.h"
#include "program/input/csv_bars.h"
#include "program/input/shown_text.h"

namespace wvad {

// Just 1 takes `one`, so 0 reads as "0 rows". Callers pass whole phrases rather than nouns, so
// that the verb agrees too: "1 row repeats", "2 rows repeat".
std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string ReaderMessages::At(std::size_t line) const {
    return std::string(name_) + ":" + std::to_string(line) + ": ";
}

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A byte-order mark shows as nothing: one inside the offending text is named
// as the cause, and shown where it stands.
std::string NamingByteOrderMark(const std::string& what) {
    // The usual message holds no mark and goes back unchanged; the extra wording is added just
    // when one is found.
    std::size_t at = what.find(kByteOrderMark);
    if (at == std::string::npos) return what;
    std::string shown = what;
    // Each mark's three bytes become eight visible characters, so "a", mark, "b" turns into
    // "a<U+FEFF>b". The search may resume at the same position because the replacement holds no
    // mark itself; the loop therefore ends, and two marks in a row are both replaced.
    for (; at != std::string::npos; at = shown.find(kByteOrderMark, at))
        shown.replace(at, kByteOrderMark.size(), "<U+FEFF>");
    return "a byte-order mark (U+FEFF) in the middle of the file: was another file pasted in? " + shown;
}

}  // namespace

// The line goes in twice: as text for the reader of the message and as a number on the exception
// for the code that catches it. This never returns, which callers rely on when they leave out an
// else.
void ReaderMessages::Fail(std::size_t line, const std::string& what) const {
    throw CsvError(At(line) + NamingByteOrderMark(what), line);
}

// Same text as Fail but another exception type, so a catcher can tell a row that cannot be read
// from a fault that ends the read. `value` is passed on as true by ValueMissing and NotANumber,
// where a single field's value is at fault; FieldCount and NotATime leave it at its default.
void ReaderMessages::FailRow(std::size_t line, const std::string& what, bool value) const {
    throw UnreadableRow(At(line) + NamingByteOrderMark(what), line, value);
}

// Turns a row's failure into the final refusal, adding at most one hint. row.what() already begins
// with name and line, so At() must not be put in front again.
void ReaderMessages::RefuseBadRow(const UnreadableRow& row, char mark, bool skipping) {
    // A nonzero `mark` means the row would read under that decimal mark. It is tested before
    // `skipping`, so a row that another setting would rescue is not answered with advice to skip
    // it.
    if (mark != 0)
        throw CsvError(std::string(row.what()) + " (with --decimal " + mark + " the row reads: '" + mark +
                           "' is the decimal mark)",
                       row.Line);
    if (skipping)
        throw CsvError(std::string(row.what()) + " (--skip-bad-rows skips the rows that cannot be read)", row.Line);
    // Neither hint applies: the text stays the same and just the exception type changes.
    throw CsvError(row.what(), row.Line);
}

// For faults with no line to point at: the message has the name alone, and no line is handed to
// the exception.
void ReaderMessages::FailFile(const std::string& what) const { throw CsvError(std::string(name_) + ": " + what); }

// --- The text and its lines -------------------------------------------------

void ReaderMessages::LineTooLong(std::size_t line) const {
    Fail(line, "line is longer than " + std::to_string(kMaxCsvLine) + " bytes; not a bar file?");
}

void ReaderMessages::NoHeadWithin(std::size_t bytes) const {
    // The shift by 20 turns bytes into whole MiB, rounding down: 67108864 bytes print as 64, and a
    // limit below 1 MiB would print as 0.
    FailFile("no header with a row below it in the first " + std::to_string(bytes >> 20) +
             " MiB, which are mostly blank lines; not a bar file?");
}

void ReaderMessages::NoRowWithin(std::size_t bytes, std::size_t headerLine, bool skipBadRows) const {
    const std::string what = "no row of the header's fields in the first " + std::to_string(bytes >> 20) +
                             " MiB, only blank lines" + (skipBadRows ? " and rows that cannot be read" : "") +
                             "; not a bar file?";
    if (headerLine == 0) FailFile(what);
    Fail(headerLine, what);
}

// --- The header -------------------------------------------------------------

void ReaderMessages::NoHeaderRow() const { FailFile("empty file, no header row"); }

void ReaderMessages::NoRows() const { FailFile("empty file, no rows"); }

// `missing` opens the sentence and runs straight on into "in the header", so it has to be a phrase
// that reads that way.
void ReaderMessages::NamedColumnMissing(std::size_t line, std::string_view missing, std::string_view header) const {
    Fail(line,
         std::string(missing) + " in the header " + Shown(header) + "; name the header's columns as they are written");
}

void ReaderMessages::HeaderLacks(std::size_t line, std::string_view missing, std::string_view header,
                                 std::string_view positions, std::string_view suggestion,
                                 std::string_view remark) const {
    // `missing` is joined on without a space, so it must bring its own leading one. The bracket
    // opened before "needs" is closed in both branches of the last choice. Non-empty `positions`
    // selects the advice for a file without a header, and `suggestion` is then not used.
    Fail(line, "header lacks the column(s)" + std::string(missing) +
                   " (needs Date or Time, Open, High, Low, Close and Volume; found " + Shown(header) +
                   (remark.empty() ? "" : "; " + std::string(remark)) +
                   (!positions.empty()
                        ? "); without a header, give the columns' positions, e.g. --columns " + std::string(positions)
                        : "); name other columns with --columns, e.g. --columns " + std::string(suggestion)));
}

// --- One row ----------------------------------------------------------------

void ReaderMessages::FieldCount(std::size_t line, std::size_t width, std::size_t found, std::string_view row,
                                bool unterminated, bool widerThanHeader) const {
    // `widerThanHeader` says that `width` was taken from the first row, as when rows carry one
    // field more than the header names (see TimeOfDayAddedNote); naming the header as the measure
    // would then be untrue.
    FailRow(line, "expected " + std::to_string(width) + " fields as in " +
                   (widerThanHeader ? "the first row" : "the header") + ", found " + std::to_string(found) + ": " +
                   Shown(row) + (unterminated ? "; the file ends in this line without a newline: truncated?" : ""));
}

void ReaderMessages::TooManyBars(std::size_t line) const { Fail(line, "too many bars for one record"); }

void ReaderMessages::HighBelowLow(std::size_t line, std::string_view highLabel, std::string_view high,
                                  std::string_view lowLabel, std::string_view low) const {
    // Both numbers were read and contradict each other, so this is a CsvError and not an
    // UnreadableRow.
    Fail(line, std::string(highLabel) + " " + Shown(high) + " is below " + std::string(lowLabel) + " " + Shown(low));
}

void ReaderMessages::NegativeVolume(std::size_t line, std::string_view label, std::string_view text) const {
    Fail(line, std::string(label) + ": negative: " + Shown(text));
}

void ReaderMessages::ValueMissing(std::size_t line, std::string_view label, std::string_view text) const {
    // An empty field has no text to quote, so it gets its own wording. FailRow throws, which
    // leaves the call below for placeholders such as "-".
    if (text.empty())
        FailRow(line, std::string(label) + ": empty, while the row has other values; fill it in or delete the row",
                true);
    FailRow(line,
            std::string(label) + ": no value (" + Shown(text) +
                ") while the row has other values; fill it in or delete the row",
            true);
}

void ReaderMessages::OutOfRange(std::size_t line, std::string_view label, std::string_view text) const {
    Fail(line, std::string(label) + ": out of range: " + Shown(text));
}

void ReaderMessages::MixedDecimalMarks(std::size_t line, std::string_view label, std::string_view text, char mark,
                                       std::size_t decidingLine, std::string_view decidingText) const {
    const char other = mark == '.' ? ',' : '.';
    Fail(line, std::string(label) + ": " + Shown(text) + " has '" + mark + "' as its decimal mark, but line " +
                   std::to_string(decidingLine) + " writes " + Shown(decidingText) + " with '" + other +
                   "'; the file mixes decimal marks: write every price one way");
}

void ReaderMessages::AmbiguousDecimalMark(std::size_t line, std::string_view label, std::string_view text) const {
    // A text like "1.234" is the case meant: 1.234 with a decimal point, 1234 with a thousands
    // separator.
    Fail(line, std::string(label) + ": " + Shown(text) +
                   " could have '.' as its decimal mark or as a thousands separator, and no price of the file "
                   "decides; give --decimal . or --decimal ,");
}

void ReaderMessages::NotANumber(std::size_t line, std::string_view label, std::string_view text) const {
    FailRow(line, std::string(label) + ": not a number: " + Shown(text), true);
}

void ReaderMessages::MixedCurrencies(std::size_t line, std::string_view label, std::string_view text,
                                     std::size_t firstLine, std::string_view firstText) const {
    Fail(line, std::string(label) + ": " + Shown(text) + " has another currency sign than line " +
                   std::to_string(firstLine) + "'s " + Shown(firstText) +
                   "; the file mixes currencies: export its bars in one currency");
}

// --- Times ------------------------------------------------------------------

void ReaderMessages::NotATime(std::size_t line, std::string_view label, std::string_view text) const {
    FailRow(line, std::string(label) +
                   ": not a time (YYYY-MM-DD, YYYYMMDD, YYMMDD, DD.MM.YY[YY], MM/DD/YY[YY], DD Mon YYYY or "
                   "Mon DD, YYYY, each with HH:MM[:SS], or a Unix time): " +
                   Shown(text));
}

void ReaderMessages::NotInGivenOrder(std::size_t line, std::string_view label, std::string_view text,
                                     DateOrder given) const {
    // The last branch takes whatever is neither DayFirst nor MonthFirst, so a new DateOrder value
    // would be worded as year-first until it gets a branch here.
    Fail(line, std::string(label) + ": " + Shown(text) + " is not a " +
                   (given == DateOrder::DayFirst     ? "day-first date (--date-order dmy)"
                    : given == DateOrder::MonthFirst ? "month-first date (--date-order mdy)"
                                                     : "year-first date with a two-digit year (--date-order ymd)"));
}

void ReaderMessages::OnlyYearFirst(std::size_t line, std::string_view label, std::string_view text) const {
    // For example "99/12/31": 99 can be neither a day nor a month, yet the text reads as a year,
    // month 12, day 31.
    Fail(line, std::string(label) + ": " + Shown(text) +
                   " is no date with its day or month first, but reads as YY/MM/DD; if the file writes its "
                   "dates that way, give --date-order ymd");
}

void ReaderMessages::MixedDateOrders(std::size_t line, std::string_view label, std::string_view text, DateOrder order,
                                     std::size_t decidingLine, std::string_view decidingText) const {
    // `order` is that of the deciding line, and the refused text is given the opposite. This is
    // the reverse of MixedDecimalMarks, whose `mark` describes the refused text, so take care
    // which one a caller passes.
    Fail(line, std::string(label) + ": " + Shown(text) + " has its " +
                   (order == DateOrder::DayFirst ? "month" : "day") + " first, but line " +
                   std::to_string(decidingLine) + " " + Shown(decidingText) + " has its " +
                   (order == DateOrder::DayFirst ? "day" : "month") +
                   " first; the file mixes date orders: write every date one way");
}

void ReaderMessages::AmbiguousDateOrder(std::size_t line, std::string_view label, std::string_view text,
                                        bool twoDigitYear) const {
    // The year's width decides which options are offered. "03/04/05" can start with its day, month
    // or year, while "03/04/2024" has its year fixed at the end, leaving two orders.
    Fail(line, std::string(label) + ": " + Shown(text) +
                   (twoDigitYear ? " could be day-first, month-first or year-first (YY/MM/DD) and no row of the file "
                                   "decides; give --date-order dmy, --date-order mdy or --date-order ymd"
                                 : " could be day-first or month-first and no row of the file decides; "
                                   "give --date-order dmy or --date-order mdy"));
}

// --- The whole file ---------------------------------------------------------

void ReaderMessages::NoBars() const { FailFile("no bars after the header"); }

// These two refuse the file as a whole, at the first line they name.
void ReaderMessages::OnlyRowsWithoutValues(std::size_t firstLine) const {
    // Thrown directly rather than through Fail, so the text does not pass through
    // NamingByteOrderMark.
    throw CsvError(At(firstLine) + "no bars: every row after the header lacks prices and volume");
}

void ReaderMessages::NoVolume(std::size_t line, std::string_view label, std::string_view text) const {
    throw CsvError(At(line) + std::string(label) + ": " + Shown(text) +
                   " here and empty or \"-\" on every row: WVAD needs a volume; this file has none "
                   "(export the bars with their volume, or name the volume column with --columns volume=NAME)");
}

void ReaderMessages::SameTimeOtherValues(std::size_t line, std::string_view label, std::string_view text,
                                         std::size_t previousLine) const {
    // Same time with different values leaves no way to tell which row is right, so the read ends
    // here; rows that agree in both are dropped with RepeatedRowsNote instead.
    Fail(line, std::string(label) + ": " + Shown(text) + " is line " + std::to_string(previousLine) +
                   "'s time too, with other values; one bar per time: delete the row that is wrong");
}

void ReaderMessages::OutOfTimeOrder(std::size_t line, std::string_view label, std::string_view text,
                                    std::string_view previous, bool newestFirst) const {
    // The direction is the file's own. In a newest-first file running 10:00, 09:00, 09:30, the
    // last row is refused as "not before" 09:00; in an oldest-first file the wording is "not
    // after".
    Fail(line, std::string(label) + ": " + Shown(text) + " is not " + (newestFirst ? "before" : "after") +
                   " the previous row's " + Shown(previous) + "; rows must be in time order" +
                   (newestFirst ? " (newest first, as the file runs from its first row to its last)" : ""));
}

// --- Notes and warnings -----------------------------------------------------

std::string ReaderMessages::TickerRowsNote(std::size_t line, std::string_view ticker) const {
    return At(line) + "note: lines " + std::to_string(line + 1) + " and " + std::to_string(line + 2) +
           " (Ticker " + Shown(ticker) + ", Date) are part of the header; the first column is the date";
}

std::string ReaderMessages::ExactNameNote(std::size_t line, std::string_view kept, std::string_view passed) const {
    // The normalised form of `kept` names the column that both candidates could fill; the two
    // names themselves are shown as the header writes them.
    return At(line) + "note: " + Shown(kept) + " and " + Shown(passed) + " could both be the " +
           std::string(NormalColumnName(kept)) + "; " + Shown(kept) + " is read, as named exactly";
}

std::string ReaderMessages::TimeOfDayAddedNote(std::size_t line, std::string_view dateLabel,
                                               std::size_t headerWidth) const {
    // The count for the rows is worked out, not passed in, so this fits just the case of rows
    // exactly one field wider: a header of 6 against rows of 7.
    return At(line) + "note: the header names " + std::to_string(headerWidth) + " columns and the rows hold " +
           std::to_string(headerWidth + 1) + ": the field after " + Shown(dateLabel) +
           " is read as the time of day";
}

std::string ReaderMessages::SplitDateNote(std::size_t line, std::string_view dateLabel,
                                          std::string_view split) const {
    // A date such as "Jan 5, 2024" is cut in two by a comma separator; `split` is one such date,
    // quoted as an example.
    return At(line) + "note: the " + Shown(dateLabel) + " dates hold the separator ',' unquoted (" + Shown(split) +
           "): each is read as one date";
}

std::string ReaderMessages::PastedLinesNote() const {
    // No line is named, since the whole file is wrapped this way. UnwrapPastedLines keeps the line
    // ends, so line numbers in later messages still match the file.
    return std::string(name_) +
           ": note: every line is one quoted field of tab-separated values (a spreadsheet's paste); read unwrapped";
}

std::string ReaderMessages::MixedLineEndsNote(const std::vector<LineEndKind>& kinds) const {
    std::string each;
    for (std::size_t k = 0; k < kinds.size(); ++k)
        each += (k == 0 ? "line " : ", line ") + std::to_string(kinds[k].FirstLine) + (k == 0 ? " ends in " : " in ") +
                std::string(kinds[k].Name);
    // The note is placed at the second kind's first line, so `kinds` must hold at least two
    // entries.
    return At(kinds[1].FirstLine) + "note: " + each +
           ": the file mixes line ends; each is read as the end of a line";
}

std::string ReaderMessages::LastLineNote(std::size_t line, std::string_view text) const {
    return At(line) + "note: the last line " + Shown(text) + " has no separator; read as a note, not as a bar";
}

std::string ReaderMessages::NewestFirstNote() const {
    return std::string(name_) + ": note: the rows are newest first; evaluated and written oldest first";
}

std::string ReaderMessages::SkippedRowsNote(std::size_t firstLine, std::size_t count) const {
    // `count` covers all the skipped rows, while just the first has its line given; the other
    // counted notes below work the same way, except BadRowsNote, which lists lines.
    return At(firstLine) + "note: " + Plural(count, "row without prices or volume", "rows without prices or volume") +
           " (empty, null, NaN or -) skipped, the first on this line";
}

std::string ReaderMessages::BadRowsNote(const std::vector<std::size_t>& lines, std::size_t count) const {
    std::string listed;
    for (const std::size_t line : lines) listed += (listed.empty() ? "" : ", ") + std::to_string(line);
    return At(lines.front()) + "note: " + Plural(count, "row that cannot be read", "rows that cannot be read") +
           " skipped (--skip-bad-rows): line" + (count == 1 ? " " : "s ") + listed + (count > lines.size() ? ", ..." : "");
}

std::string ReaderMessages::TickVolumeNote(std::string_view volumeLabel, std::string_view tickLabel) const {
    return std::string(name_) + ": note: every bar's " + Shown(volumeLabel) + " is 0; the volume is read from " +
           Shown(tickLabel) + " instead";
}

std::string ReaderMessages::RepeatedRowsNote(std::size_t firstLine, std::size_t count) const {
    return At(firstLine) + "note: " + Plural(count, "row repeats", "rows repeat") +
           " the row before exactly (same time, same values), dropped, the first on this line";
}

std::string ReaderMessages::NoVolumeNote(std::size_t firstLine, std::size_t count) const {
    // For files where some rows lack a volume; when none has one, NoVolume refuses the file
    // instead of reading zeros.
    return At(firstLine) + "note: " + Plural(count, "row has", "rows have") +
           " no volume (empty or -), read as 0, the first on this line";
}

std::string ReaderMessages::OutsideRangeWarning(std::size_t firstLine, std::size_t count) const {
    // Milder than HighBelowLow, which refuses: with Low 10 and High 12, a Close of 12.5 is
    // reported and kept, not clamped to 12.
    return At(firstLine) + "warning: " + Plural(count, "bar has", "bars have") +
           " Open or Close outside [Low, High], the first on this line; the module gets them as they are";
}

std::string ReaderMessages::ZeroVolumeWarning(std::string_view volumeLabel) const {
    // Zero is a volume that was read, so this stays a warning, unlike NoVolume, where the column
    // gives none at all.
    return std::string(name_) + ": warning: every bar has zero volume in " + Shown(volumeLabel) +
           ", so WVAD is zero throughout; name the volume column with --columns volume=NAME";
}

}  // namespace wvad
