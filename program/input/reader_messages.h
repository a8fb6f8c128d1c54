// The bar-file reader's words: every error and note it gives, each with its
// place ("bars.csv:17: "), the column's label and the offending text as
// Shown() shows it. The stages decide what is wrong; this says it. Each
// error is one call that raises CsvError, kept out of line so that the row
// loop carries no string building.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "program/input/bar_time.h"
#include "program/input/line_ends.h"

namespace wvad {

class UnreadableRow;

// "3 bars", "1 bar".
std::string Plural(std::size_t n, const char* one, const char* many);

class ReaderMessages {
public:
    explicit ReaderMessages(std::string_view name) : name_(name) {}

    // "name:line: what", as a fault found elsewhere words it.
    [[noreturn]] void Fail(std::size_t line, const std::string& what) const;
    // The same for a row that cannot be read: raises UnreadableRow
    // (`value`: a value of the row is no number).
    [[noreturn]] void FailRow(std::size_t line, const std::string& what, bool value = false) const;
    // An UnreadableRow's message, with the option that reads past the row:
    // another decimal mark (`mark`), or else --skip-bad-rows (`skipping`);
    // neither where none does.
    [[noreturn]] static void RefuseBadRow(const UnreadableRow& row, char mark, bool skipping);

    // The text and its lines.
    [[noreturn]] void LineTooLong(std::size_t line) const;
    // `bytes` read and no header with a row below it yet; or the header on
    // `headerLine` (0: none, by position), but no row of its fields below.
    [[noreturn]] void NoHeadWithin(std::size_t bytes) const;
    [[noreturn]] void NoRowWithin(std::size_t bytes, std::size_t headerLine, bool skipBadRows) const;

    // The header, or the first row by position.
    [[noreturn]] void NoHeaderRow() const;
    [[noreturn]] void NoRows() const;
    [[noreturn]] void NamedColumnMissing(std::size_t line, std::string_view missing, std::string_view header) const;
    // `positions`: the line is a bar, and these the --columns positions to
    // try ("time=1,open=2,..."); else `suggestion` is the --columns to try
    // ("time=When"); `remark` why a column that looks the part is not it
    // ("\"Amount\" is turnover").
    [[noreturn]] void HeaderLacks(std::size_t line, std::string_view missing, std::string_view header,
                                  std::string_view positions, std::string_view suggestion,
                                  std::string_view remark = {}) const;

    // One row.
    // `widerThanHeader`: `width` is the first row's, not the header's.
    [[noreturn]] void FieldCount(std::size_t line, std::size_t width, std::size_t found, std::string_view row,
                                 bool unterminated, bool widerThanHeader = false) const;
    [[noreturn]] void TooManyBars(std::size_t line) const;
    [[noreturn]] void HighBelowLow(std::size_t line, std::string_view highLabel, std::string_view high,
                                   std::string_view lowLabel, std::string_view low) const;
    [[noreturn]] void NegativeVolume(std::size_t line, std::string_view label, std::string_view text) const;
    // Empty, "-", "null" or "NaN" among values.
    [[noreturn]] void ValueMissing(std::size_t line, std::string_view label, std::string_view text) const;
    [[noreturn]] void OutOfRange(std::size_t line, std::string_view label, std::string_view text) const;
    // `mark` the decimal mark in `text`, the other one in `decidingText` on `decidingLine`.
    [[noreturn]] void MixedDecimalMarks(std::size_t line, std::string_view label, std::string_view text, char mark,
                                        std::size_t decidingLine, std::string_view decidingText) const;
    // A price such as "141.264", and no price of the file says which mark is the decimal one.
    [[noreturn]] void AmbiguousDecimalMark(std::size_t line, std::string_view label, std::string_view text) const;
    [[noreturn]] void NotANumber(std::size_t line, std::string_view label, std::string_view text) const;
    // `text` has another currency sign than `firstText` on `firstLine`.
    [[noreturn]] void MixedCurrencies(std::size_t line, std::string_view label, std::string_view text,
                                      std::size_t firstLine, std::string_view firstText) const;

    // Times.
    [[noreturn]] void NotATime(std::size_t line, std::string_view label, std::string_view text) const;
    // `given` is --date-order's.
    [[noreturn]] void NotInGivenOrder(std::size_t line, std::string_view label, std::string_view text,
                                      DateOrder given) const;
    // `order` as `decidingLine`'s `decidingText` decided it.
    [[noreturn]] void MixedDateOrders(std::size_t line, std::string_view label, std::string_view text, DateOrder order,
                                      std::size_t decidingLine, std::string_view decidingText) const;
    // `twoDigitYear`: "01/02/03" could be year first too.
    [[noreturn]] void AmbiguousDateOrder(std::size_t line, std::string_view label, std::string_view text,
                                         bool twoDigitYear) const;
    // "24/13/01": no date unless --date-order ymd.
    [[noreturn]] void OnlyYearFirst(std::size_t line, std::string_view label, std::string_view text) const;

    // The whole file.
    [[noreturn]] void NoBars() const;
    // Rows there were, from `firstLine` on, none with values.
    [[noreturn]] void OnlyRowsWithoutValues(std::size_t firstLine) const;
    // Every row's volume empty or "-", the first on `line`.
    [[noreturn]] void NoVolume(std::size_t line, std::string_view label, std::string_view text) const;
    // `line` has the time of `previousLine`, but other values.
    [[noreturn]] void SameTimeOtherValues(std::size_t line, std::string_view label, std::string_view text,
                                          std::size_t previousLine) const;
    [[noreturn]] void OutOfTimeOrder(std::size_t line, std::string_view label, std::string_view text,
                                     std::string_view previous, bool newestFirst) const;

    // Notes and warnings, one line each.
    // Lines 2 and 3 below the header `line` ("Ticker,SYM,..." and "Date,,,").
    std::string TickerRowsNote(std::size_t line, std::string_view ticker) const;
    // Two columns of one role ("Volume" and "Vol."): `kept`, the role's own name, is read.
    std::string ExactNameNote(std::size_t line, std::string_view kept, std::string_view passed) const;
    // The header on `line` names one column fewer than its rows hold: the
    // field after `dateLabel`'s is its time of day.
    std::string TimeOfDayAddedNote(std::size_t line, std::string_view dateLabel, std::size_t headerWidth) const;
    // `dateLabel`'s dates hold the separator unquoted: `split` ("Dec 31, 2010") on `line` reads as one.
    std::string SplitDateNote(std::size_t line, std::string_view dateLabel, std::string_view split) const;
    std::string PastedLinesNote() const;
    // The first line of each kind of line end, in the order they appear.
    std::string MixedLineEndsNote(const std::vector<LineEndKind>& kinds) const;
    std::string LastLineNote(std::size_t line, std::string_view text) const;
    std::string NewestFirstNote() const;
    std::string SkippedRowsNote(std::size_t firstLine, std::size_t count) const;
    // --skip-bad-rows: `count` rows skipped, the first few on `lines`.
    std::string BadRowsNote(const std::vector<std::size_t>& lines, std::size_t count) const;
    std::string TickVolumeNote(std::string_view volumeLabel, std::string_view tickLabel) const;
    std::string RepeatedRowsNote(std::size_t firstLine, std::size_t count) const;
    std::string NoVolumeNote(std::size_t firstLine, std::size_t count) const;
    std::string OutsideRangeWarning(std::size_t firstLine, std::size_t count) const;
    std::string ZeroVolumeWarning(std::string_view volumeLabel) const;

private:
    std::string At(std::size_t line) const;  // "name:line: "
    [[noreturn]] void FailFile(const std::string& what) const;

    std::string_view name_;
};

}  // namespace wvad
