// The reader's decisions for a whole file, each pinned apart from the rest:
// where the bars are, which decimal mark the prices use, and which way the
// dates are written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "program/input/bar_lines.h"
#include "program/input/columns.h"
#include "program/input/csv_bars.h"
#include "program/input/decimal_mark.h"
#include "program/input/file_layout.h"
#include "program/input/name_meaning.h"
#include "program/input/pasted_lines.h"
#include "program/input/reader_messages.h"
#include "program/input/time_form.h"

namespace wvad {

namespace {

// The file name given here opens the refusals the tests compare, as in "t.csv:2: ...", so changing
// it breaks the expected texts further down.
const ReaderMessages kMessages("t.csv");

// Runs FindLayout on a small text and then steps to the next line, which shows both what was taken
// for the header and where the bars begin.
TEST(FileLayout, HeaderOrFirstBar) {
    struct Case {
        const char* text;
        const char* columns;  // --columns by position, if given
        // Counted from 1 over the lines of the text, blank ones included; 0 means there is no
        // header and the first line is already a bar.
        std::size_t headerLine;
        const char* titleLines;
        // How messages would name the open's column: the header's own name where roles come from
        // names, "column 2 (First)" where a position points into a header as wide as the rows, and
        // plain "column 2" where there is no header name to show.
        const char* openLabel;
        std::size_t firstRow;
    };
    const char* const positions = "time=1,open=2,high=3,low=4,close=5,volume=6";
    const Case cases[] = {
        {"Date,Open,High,Low,Close,Volume\n2024-01-02,1,2,1,1,5\n", nullptr, 1, "", "Open", 2},
        {"Bars\n\nDate;Open;High;Low;Close;Volume\n2024-01-02;1;2;1;1;5\n", nullptr, 3, "1", "Open", 4},
        {"2024-01-02,1,2,1,1,5\n", positions, 0, "", "column 2", 1},
        {"When,First,Top,Bottom,Last,Size\n2024-01-02,1,2,1,1,5\n", positions, 1, "", "column 2 (First)", 2},
        {"Price,Close,High,Low,Open,Volume\nTicker,X,X,X,X,X\nDate,,,,,\n2024-01-02,1,2,1,1,5\n", nullptr, 1, "", "Open",
         4},
        // Prices with a currency sign are numbers: the first line is a bar.
        {"2024-01-02,$1,$2,$1,$1,5\n", positions, 0, "", "column 2", 1},
        // Positions reach past a header that names fewer columns than its
        // rows hold: the rows give the width, and the names label nothing.
        {"Date,Open,High,Low,Close,Volume\n2024-01-02,09:30,1,2,1,1,5\n",
         "date=1,time=2,open=3,high=4,low=5,close=6,volume=7", 1, "", "column 3", 2},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so that one case's positions can't leak into the next; without
        // a columns text the settings stay at their defaults.
        ReaderSettings settings;
        if (c.columns) settings.Columns = ParseColumnsOption(c.columns);
        BarLines lines(c.text, kMessages);
        const FileLayout layout = FindLayout(lines, settings, kMessages);
        EXPECT_EQ(layout.HeaderLine, c.headerLine) << c.text;
        EXPECT_EQ(layout.TitleLines, c.titleLines) << c.text;
        EXPECT_EQ(layout.ValueLabel(kOpen), c.openLabel) << c.text;
        ASSERT_TRUE(lines.Next()) << c.text;
        EXPECT_EQ(lines.Number(), c.firstRow) << c.text;
    }
}

// Where several columns could be the time or the volume, a rule that is
// certain chooses; where none is, the refusal gives each candidate's
// --columns, and each of those, given, reads the column it names.
TEST(FileLayout, CandidatesChosenByARuleOrRefused) {
    struct Case {
        const char* header;
        const char* row;
        const char* time;    // the time's label, or the refusal's words
        const char* volume;  // the volume's label; nullptr where refused
    };
    // A currency in a volume's name is settled by the row's symbol: with BTCUSDT, "Volume BTC"
    // counts the first currency of the pair and is chosen, and with BINANCE:ETH-BTC it is "ETH
    // volume". The same two columns without a symbol, or beside XRPEUR, which holds neither
    // currency, are refused. Order in the header doesn't matter: "Open time" is chosen though
    // "Close time" stands first.
    const Case cases[] = {
        {"Datum;Eroeffnung;Hoch;Tief;Schluss;Stuecke;Volumen", "02.01.2024;1;2;1;1;5;5", "Datum", "Stuecke"},
        {"Date,Open,High,Low,Close,Volume,Shares,Turnover", "2024-01-02,1,2,1,1,5,5,5", "Date", "Shares"},
        {"time,high,low,open,volumefrom,volumeto,close", "1704153600,2,1,1,5,5,1", "time", "volumefrom"},
        {"Data;Abertura;M\xC3\xA1xima;M\xC3\xADnima;\xC3\x9Altimo;Qt Total;Vol Tot", "02/01/2024;1;2;1;1;5;5", "Data",
         "Qt Total"},
        {"Date,Open,High,Low,Close,Volume MA,Volume", "2024-01-02,1,2,1,1,5,5", "Date", "Volume"},
        {"Date,Open,High,Low,Close,Amount,Volume", "2024-01-02,1,2,1,1,5,5", "Date", "Volume"},
        {"\xE6\x97\xA5\xE6\x9C\x9F,\xE5\xBC\x80\xE7\x9B\x98,\xE6\x9C\x80\xE9\xAB\x98,\xE6\x9C\x80\xE4\xBD\x8E,"
         "\xE6\x94\xB6\xE7\x9B\x98,\xE6\x88\x90\xE4\xBA\xA4\xE9\x87\x8F,\xE6\x88\x90\xE4\xBA\xA4\xE9\xA2\x9D",
         "2024-01-02,1,2,1,1,5,5", "\xE6\x97\xA5\xE6\x9C\x9F",
         "\xE6\x88\x90\xE4\xBA\xA4\xE9\x87\x8F"},  // 成交量 beside 成交额
        {"timeOpen;timeClose;timeHigh;timeLow;open;high;low;close;volume;timestamp",
         "2024-01-02T00:00Z;2024-01-02T23:59Z;2024-01-02T15:00Z;2024-01-02T02:00Z;1;2;1;1;5;2024-01-09T23:59Z",
         "timeOpen", "volume"},
        {"Close time,Open,High,Low,Close,Volume,Open time", "2,1,2,1,1,5,1", "Open time", "Volume"},
        {"date,symbol,open,high,low,close,Volume BTC,Volume USDT", "2024-01-02,BTCUSDT,1,2,1,1,5,5", "date",
         "Volume BTC"},
        {"date,pair,open,high,low,close,volume_BTC,ETH volume", "2024-01-02,BINANCE:ETH-BTC,1,2,1,1,5,5", "date",
         "ETH volume"},
        // Refused: no rule is certain.
        {"date,open,high,low,close,Volume BTC,Volume USDT", "2024-01-02,1,2,1,1,5,5", "could each be the volume",
         nullptr},
        {"date,symbol,open,high,low,close,Volume BTC,Volume USDT", "2024-01-02,XRPEUR,1,2,1,1,5,5",
         "names neither currency", nullptr},
        {"Date,Open,High,Low,Close,Volume,Volume USD", "2024-01-02,1,2,1,1,5,5", "could each be the volume", nullptr},
        {"Date,Open,High,Low,Close,Volume USD", "2024-01-02,1,2,1,1,5", "if it counts units", nullptr},
        {"Date,Open,High,Low,Close,Vol,Volumen", "2024-01-02,1,2,1,1,5,5", "each a generic volume name", nullptr},
        {"Date,Open,High,Low,Close,Shares,Contracts", "2024-01-02,1,2,1,1,5,5", "each names units", nullptr},
        {"Date,Open,High,Low,Close,Amount", "2024-01-02,1,2,1,1,5", "\"Amount\" is turnover", nullptr},
        {"Timestamp,Open,High,Low,Close,Volume,Close Time", "2024-01-02,1,2,1,1,5,2", "no open time", nullptr},
        {"Date,Time,Open,High,Low,Close,Volume,Updated", "2024-01-02,10:00,1,2,1,1,5,2", "no open time", nullptr},
        {"Timestamp,Datetime,Open,High,Low,Close,Volume", "2024-01-02,2024-01-02,1,2,1,1,5", "each a generic name",
         nullptr},
        {"Date,Datetime,Open,High,Low,Close,Volume", "2024-01-02,2024-01-02 10:00,1,2,1,1,5", "could both be the time",
         nullptr},
        {"Date,Open,High,Low,Close,Volume,timeOpen", "2024-01-02,1,2,1,1,5,2024-01-02", "could both be the time",
         nullptr},
        {"Datum;Eroeffnung;Hoch;Tief;Schluss;Schlusskurs;Volumen", "02.01.2024;1;2;1;1;1;5", "could each be the close",
         nullptr},
        {"Date,Open,High,Low,Price,Ultimo,Volume", "2024-01-02,1,2,1,1,1,5", "could each be the close", nullptr},
        {"Date,Open,High,Low,Close,TickVol,Tick Volume", "2024-01-02,1,2,1,1,5,5", "could each be the volume", nullptr},
    };
    // The layout is returned after its BarLines is gone. The text belongs to the caller and has to
    // stay alive while the layout is checked, as it does in the loop below.
    const auto layoutOf = [](const std::string& text, const ReaderSettings& settings) {
        BarLines lines(text, kMessages);
        return FindLayout(lines, settings, kMessages);
    };
    for (const Case& c : cases) {
        // A header and one row are enough: the names raise the question, and the row supplies what
        // some rules need, such as the symbol.
        const std::string text = std::string(c.header) + "\n" + c.row + "\n";
        // A null volume label marks the cases that must be refused; the others are checked here
        // and skip the part about the message.
        if (c.volume) {
            const FileLayout layout = layoutOf(text, {});
            EXPECT_EQ(layout.TimeLabel(), c.time) << c.header;
            EXPECT_EQ(layout.ValueLabel(kVolume), c.volume) << c.header;
            continue;
        }
        // Stays empty if nothing is thrown, and then the search for the expected words fails, so a
        // file that is wrongly accepted is reported too.
        std::string message;
        try {
            layoutOf(text, {});
        } catch (const CsvError& refusal) {
            message = refusal.what();
        }
        EXPECT_NE(message.find(c.time), std::string::npos) << c.header << ": " << message;
        // Each --columns the refusal gives reads the column it names.
        for (std::size_t at = message.find("--columns "); at != std::string::npos;
             at = message.find("--columns ", at + 1)) {
            // "--columns " is 10 characters long, so this starts at the option's value and still
            // has the rest of the message behind it.
            std::string option = message.substr(at + 10);
            // A value with a space in it is quoted in the message, and its end is the closing
            // quote: for "volume=Volume BTC" that quote is at index 18, which leaves 17
            // characters. An unquoted value ends at the first space, semicolon or closing bracket
            // of the sentence around it.
            option = option[0] == '"' ? option.substr(1, option.find('"', 1) - 1)
                                      : option.substr(0, option.find_first_of(" ;)"));
            // NAME stands in for a column the user has to fill in, so there is no real column to
            // try.
            if (option.find("NAME") != std::string::npos) continue;
            ReaderSettings settings;
            settings.Columns = ParseColumnsOption(option);
            // Split at the first '=': "volume=Volume BTC" gives the role "volume" and the column
            // "Volume BTC".
            const std::string role = option.substr(0, option.find('=')), named = option.substr(option.find('=') + 1);
            // The same text that was just refused is read again with the suggested option. A
            // refusal here isn't caught and so fails the test.
            const FileLayout layout = layoutOf(text, settings);
            // Roles other than volume and close are checked as the time. That takes the label of
            // the first time column, not TimeLabel(), which joins a date and its time of day as
            // "Date/Time".
            const std::string taken = role == "volume"  ? layout.ValueLabel(kVolume)
                                      : role == "close" ? layout.ValueLabel(kClose)
                                                        : layout.Labels[layout.TimeColumns[0]];
            EXPECT_EQ(taken, named) << c.header << ": " << option;
        }
    }
}

// Rows one field wider than their header, the extra one after the date: a
// time of day (with its colons, or digits where only it makes the prices
// read right) is taken as such, and so is the rest of a date that its comma
// split in a ',' file; anything else is left for the rows to refuse.
TEST(FileLayout, FieldAfterTheDateBeyondAShortHeader) {
    struct Case {
        const char* text;
        const char* timeLabel;
        // The position in the row, not in the header. In "Date;Close;High;Low;Open;Volume" the
        // open is at index 4, but the time of day after the date pushes it to 5.
        std::size_t openColumn;  // 0-based
        // Whether the layout carries a note, as it does when the extra field was taken as part of
        // the time; a row that is left as it is gets none.
        bool noted;
    };
    // Digits without colons are judged by the prices. In 2024-01-02,0930,10,12,8,11,1000 an open
    // of 930 would lie above the high of 10, so 0930 is a time. In
    // 2024-01-02,1000,1010,990,1005,5000, the 1000 fits between the low of 990 and the high of
    // 1010, so it stays the open. "Dec 31, 2010" is two fields in a ',' file and moves the open to
    // index 2; its label remains "Date".
    const Case cases[] = {
        {"Date,Open,High,Low,Close,Volume\n2024-01-02,09:30:00,10,12,8,11,1000\n", "Date/time of day", 2, true},
        {"Date,Open,High,Low,Close,Volume\n\n2024-01-02,0930,10,12,8,11,1000\n", "Date/time of day", 2, true},
        {"Date;Close;High;Low;Open;Volume\n20240102;093000;11;12;8;10;5\n", "Date/time of day", 5, true},
        {"Datetime,Open,High,Low,Close,Volume\n02.01.2024,9:30,10,12,8,11,1000\n", "Datetime/time of day", 2, true},
        {"Date,Open,High,Low,Close,Volume\n31-Dec-10,09:30,10,12,8,11,1000\n", "Date/time of day", 2, true},
        // A trailing separator, and a price that could be a time.
        {"Date,Open,High,Low,Close,Volume\n2024-01-02,1000,1010,990,1005,5000,\n", "Date", 1, false},
        // The date has its time already.
        {"Date,Open,High,Low,Close,Volume\n2024-01-02 09:30,09:31,10,12,8,11,1000\n", "Date", 1, false},
        {"Date,Time,Open,High,Low,Close,Volume\n2024-01-02,09:30,10,12,8,11,1000\n", "Date/Time", 2, false},
        {"Date,Open,High,Low,Close,Volume\n2024-01-02,x,10,12,8,11,1000\n", "Date", 1, false},
        {"Date,Open,High,Low,Close,Volume\nDec 31, 2010,10,12,8,11,1000\n", "Date", 2, true},
        {"Date,Open,High,Low,Close,Volume\nDec 31, 2010 09:30,10,12,8,11,1000\n", "Date", 2, true},
        {"Date;Open;High;Low;Close;Volume\nDec 31;2010;10;12;8;11;1000\n", "Date", 1, false},
    };
    for (const Case& c : cases) {
        BarLines lines(c.text, kMessages);
        const FileLayout layout = FindLayout(lines, {}, kMessages);
        EXPECT_EQ(layout.TimeLabel(), c.timeLabel) << c.text;
        EXPECT_EQ(layout.Value[kOpen], c.openColumn) << c.text;
        EXPECT_EQ(layout.Notes.size(), c.noted ? 1u : 0u) << c.text;
        // A field added to the row needs a label of its own, or an index into the labels could run
        // past their end or name the wrong column.
        EXPECT_EQ(layout.Width, layout.Labels.size()) << c.text;
    }
    // A later row as wide as the header is refused by the first row's width.
    try {
        ParseBarCsv("Date,Open,High,Low,Close,Volume\n2024-01-02,09:30,10,12,8,11,5\n2024-01-03,10,12,8,11,5\n", "t.csv");
        // Reached only when the parse returns without throwing, which is the failure here.
        ADD_FAILURE() << "a row of the header's width read";
    } catch (const CsvError& error) {
        // rfind with position 0 can match only at the very start, so this tests a prefix: the
        // message may go on after "found 6".
        EXPECT_EQ(std::string(error.what()).rfind("t.csv:3: expected 7 fields as in the first row, found 6", 0), 0u)
            << error.what();
    }
}

// A file whose first line is a bar is refused with the positions that read
// it: the date and its time of day apart where the second field is one.
TEST(FileLayout, HeaderlessFileIsToldItsPositions) {
    // The two sets of positions a refusal can suggest, both 1-based as --columns expects: one for
    // a date and time in a single field, one for a time of day in the second field.
    const char* const timeFirst = "time=1,open=2,high=3,low=4,close=5,volume=6";
    const char* const dateAndTime = "date=1,time=2,open=3,high=4,low=5,close=6,volume=7";
    // A null example marks a first line that is no bar. In 20240102,1000,1010,990,1005,5000,17 the
    // 1000 is the open: as a time of day it would leave an open of 1010 above a high of 990. In
    // 20240102,093000,10.00,12.00,... the second field can't be an open below the high of 12, so
    // it is a time. "20240102 0930" has its time in the same field and keeps the first set of
    // positions.
    const std::pair<const char*, const char*> cases[] = {
        {"20240102 093000;10.00;12.00;8.00;11.00;1000\n", timeFirst},
        {"20240102 0930;10.00;12.00;8.00;11.00;0\n", timeFirst},
        {"2024.01.02,00:00,10,12,8,11,1000\n", dateAndTime},
        {"20240102,093000,10.00,12.00,8.00,11.00,1000\n", dateAndTime},
        {"20240102,1000,1010,990,1005,5000,17\n", timeFirst},  // a price, not a time of day
        {"31-Dec-10,10,12,8,11,1000\n", timeFirst},
        {"\"Dec 31, 2010\",$10,$12,$8,$11,1000\n", timeFirst},
        {"When,First,Top,Bottom,Last,Size\n", nullptr},
    };
    for (const auto& [text, example] : cases) {
        BarLines lines(text, kMessages);
        std::string message;
        try {
            // The layout is of no interest: what counts is the refusal. If none comes, the message
            // stays empty and the check after it fails.
            FindLayout(lines, {}, kMessages);
        } catch (const CsvError& error) {
            message = error.what();
        }
        // A line of names gets different advice from a line of values, as positions for a
        // headerless file would be wrong where there is a header whose names just aren't known.
        const std::string expected = example ? std::string("without a header, give the columns' positions, e.g. "
                                                           "--columns ") + example
                                              : "name other columns with --columns";
        EXPECT_NE(message.find(expected), std::string::npos) << text << "\n" << message;
    }
}

// Covers letter case outside ASCII as well (Cyrillic, Polish, Turkish), and names still wrapped in
// quotes or angle brackets.
TEST(Columns, NamesInAnyLetterCaseAndTheCloseBeforeAPriceLikeName) {
    const std::pair<const char*, Role> names[] = {
        {"\"ÚLTIMO\"", Role::Price}, {"Цена", Role::Price},       {"ZAMKNIĘCIE", Role::Close},
        {"Najwyższy", Role::High},    {"<Plus Haut>", Role::High}, {"ОБЪЁМ", Role::Volume},
        {"Açılış", Role::Open},       {"出来高", Role::Volume},    {"Schlusskurs", Role::Close},
    };
    for (const auto& [name, role] : names) EXPECT_EQ(RoleOfName(NormalColumnName(name)), role) << name;
    // "Último" alone can serve as the close, but here a column named "Close" stands beside it and
    // wins, though it comes later. The text has a header and no rows, which is enough to find the
    // columns.
    BarLines lines("Data;\xC3\x9Altimo;Abertura;M\xC3\xA1xima;M\xC3\xADnima;Close;Vol.\n", kMessages);
    EXPECT_EQ(FindLayout(lines, {}, kMessages).ValueLabel(kClose), "Close");
}

TEST(Columns, WhatANameSaysBeyondItsRole) {
    struct Case {
        // Given as it stands in a header, quotes included. Capitals matter for a currency: "Volume
        // BTC" carries one, while "volume btc" is among the names that give no meaning at all.
        const char* name;
        Role role;
        NameSense sense;
        // Empty unless the sense is Currency, and then the code without the word around it:
        // "volumeUSDT" gives "USDT".
        const char* currency;
    };
    // In the name that spells STÜCKE, the C is written \x43 because a hex escape takes in every
    // hex digit after it: a plain C behind \x9C would become part of that escape and not a letter.
    const Case cases[] = {
        {"Stuecke", Role::Volume, NameSense::Units, ""},
        {"ST\xC3\x9C\x43KE", Role::Volume, NameSense::Units, ""},  // STÜCKE
        {"volumefrom", Role::Volume, NameSense::Units, ""},
        {"\"Qt Total\"", Role::Volume, NameSense::Units, ""},
        {"volumeto", Role::Volume, NameSense::Turnover, ""},
        {"quote_asset_volume", Role::Volume, NameSense::Turnover, ""},
        {"\xE6\x88\x90\xE4\xBA\xA4\xE9\xA2\x9D", Role::Volume, NameSense::Turnover, ""},  // 成交额
        {"Volumen", Role::Volume, NameSense::Plain, ""},
        {"timeOpen", Role::Time, NameSense::OpenTime, ""},
        {"open_time", Role::Time, NameSense::OpenTime, ""},
        {"Close Time", Role::Time, NameSense::CloseTime, ""},
        {"timeLow", Role::Time, NameSense::LowTime, ""},
        {"Last-Updated", Role::Time, NameSense::UpdateTime, ""},
        {"Timestamp", Role::Time, NameSense::Plain, ""},
        {"Volume BTC", Role::Volume, NameSense::Currency, "BTC"},
        {"volumeUSDT", Role::Volume, NameSense::Currency, "USDT"},
        {"ETH Vol", Role::Volume, NameSense::Currency, "ETH"},
        {"Volume MA", Role::Volume, NameSense::Derived, ""},
        {"Volume OBV", Role::Volume, NameSense::Derived, ""},
        {"volume_sma_20", Role::Volume, NameSense::Derived, ""},
        {"EMA(9) Close", Role::Close, NameSense::Derived, ""},
    };
    for (const Case& c : cases) {
        const auto meaning = MeaningOfName(c.name);
        // An ASSERT, since the lines below read through the result, which is empty for a name
        // without a meaning.
        ASSERT_TRUE(meaning) << c.name;
        EXPECT_EQ(meaning->Of, c.role) << c.name;
        EXPECT_EQ(meaning->Sense, c.sense) << c.name;
        EXPECT_EQ(meaning->Currency, c.currency) << c.name;
    }
    // Names that say nothing the reader can be sure of: ignored.
    for (const char* name :
         {"Volume Delta", "volume btc", "Volume 24H", "MA(20)", "Volume Total USD", "Adj Close", "VOLUME DELTA"})
        EXPECT_FALSE(MeaningOfName(name)) << name;

    // A symbol, a currency and what a volume in that currency counts. The pair's first currency
    // gives units and its second gives turnover: in BINANCE:eth-btc the part before the colon is
    // passed over, case is ignored, and BTC comes second. Where the symbol lacks the currency or
    // is no pair, the answer stays Currency, meaning undecided.
    const std::tuple<const char*, const char*, NameSense> sides[] = {
        {"BTCUSDT", "BTC", NameSense::Units},
        {"BTC/USDT", "USDT", NameSense::Turnover},
        {"BINANCE:eth-btc", "BTC", NameSense::Turnover},
        {"\"ETH_BTC\"", "ETH", NameSense::Units},
        {"XRPEUR", "BTC", NameSense::Currency},
        {"BTC", "BTC", NameSense::Currency},
    };
    for (const auto& [symbol, currency, side] : sides) EXPECT_EQ(CurrencySide(symbol, currency), side) << symbol;
}

TEST(DecimalMark, TheFirstPriceThatShowsItDecides) {
    struct Case {
        const char* name;
        std::string text;
        // 0 stands for no --decimal; a given mark wins over whatever the rows show.
        char given;  // --decimal
        char decimal;
        // The line whose price settled the mark, or 0 where no row did: the option was given, or
        // the point was taken without proof from a price.
        std::size_t decidingLine;
    };
    const std::string commas = "Date,Open,High,Low,Close,Volume\n", semicolons = "Date;Open;High;Low;Close;Volume\n";
    const Case cases[] = {
        {"',' separates, no quotes: the point", commas + "2024-01-02,1.5,2,1,1,5\n", 0, '.', 0},
        {"points only", semicolons + "2024-01-02;1.5;2;1;1.5;5\n", 0, '.', 0},
        {"a comma in the volume only", semicolons + "2024-01-02;1.5;2;1;1.5;1,000\n", 0, '.', 0},
        {"a comma in a later row's price", semicolons + "2024-01-02;1;2;1;1;5\n2024-01-03;1;2;1;1,5;5\n", 0, ',', 3},
        {"tab separates", "Date\tOpen\tHigh\tLow\tClose\tVolume\n2024-01-02\t1,5\t2\t1\t1\t5\n", 0, ',', 2},
        {"a row of another width passed over", semicolons + "2024-01-02;1,5;2\n2024-01-03;1;2;1,25;2;5\n", 0, ',', 3},
        {"both marks: the last is the decimal one",
         semicolons + "2024-01-02;1,721.80;1,722;1,700.5;1,721.80;1,000\n", 0, '.', 2},
        {"a quoted decimal comma", commas + "2024-01-02,\"1,5\",2,1,1,5\n", 0, ',', 2},
        {"a quoted price with both marks", commas + "2024-01-02,\"1.646,0\",\"1.700\",1,1,5\n", 0, ',', 2},
        {"either way, then a later row says the point",
         commas + "2024-01-02,\"141.264\",\"141.300\",1,1,5\n2024-01-03,\"141.26\",\"141.3\",1,1,5\n", 0, '.', 3},
        {"either way, then a later row says the comma",
         commas + "2024-01-02,\"141.264\",\"141.300\",1,1,5\n2024-01-03,\"1.646,0\",\"1.7\",1,1,5\n", 0, ',', 3},
        {"dots in groups of three", commas + "2024-01-02,\"1.646.264\",2,1,1,5\n", 0, ',', 2},
        {"unquoted: a ',' file's point, as ever", commas + "2024-01-02,141.264,141.300,1,1,5\n", 0, '.', 0},
        {"quoted thousands, as ever", commas + "2024-01-02,\"1,646\",\"1,700\",1,1,5\n", 0, '.', 0},
        {"a quoted price in dollars and thousands", commas + "2024-01-02,\"$1,646\",\"$1,700\",1,1,5\n", 0, '.', 0},
        {"a quoted price in euros with a comma", commas + "2024-01-02,\"1,5 \xE2\x82\xAC\",2,1,1,5\n", 0, ',', 2},
        {"--decimal , where nothing decides", commas + "2024-01-02,\"141.264\",\"141.300\",1,1,5\n", ',', ',', 0},
        {"--decimal . against the rows",
         semicolons + "2024-01-02;1,721.80;1,722;1,700.5;1,721.80;1,000\n", '.', '.', 0},
    };
    for (const Case& c : cases) {
        BarLines lines(c.text, kMessages);
        // The layout comes first because the mark is decided from the price columns alone, and
        // those are known only once it is found.
        const FileLayout layout = FindLayout(lines, {}, kMessages);
        const DecimalMark mark = DecideDecimalMark(lines, layout, c.given, kMessages);
        EXPECT_EQ(mark.Marks.Decimal, c.decimal) << c.name;
        EXPECT_EQ(mark.Marks.Group, c.decimal == ',' ? '.' : ',') << c.name;
        EXPECT_EQ(mark.DecidingLine, c.decidingLine) << c.name;
        EXPECT_EQ(lines.Number(), layout.HeaderLine) << c.name << ": the reader stays before the first row";
    }
}

// The result is empty when the text is to be read as it stands, so a caller can tell "nothing to
// unwrap" from an unwrapped text.
TEST(PastedLines, UnwrappedOnlyWhenEveryLineIsOneQuotedField) {
    // Line ends and blank lines are kept, so line numbers in later messages still match the pasted
    // text. Doubled quotes inside the field become single ones: ""X"" turns into "X".
    const std::pair<const char*, const char*> cases[] = {
        {"\"Date\tOpen\"\r\n\r\n\"2024-01-02\t1\"\r\n", "Date\tOpen\r\n\r\n2024-01-02\t1\r\n"},
        {"\"Name\t\"\"X\"\" Corp\"\n", "Name\t\"X\" Corp\n"},
        {"\"Date\tOpen\"\n2024-01-02\t1\n", nullptr},         // a line not quoted
        {"\"Date\",\"Open\"\n\"2024-01-02\",\"1\"\n", nullptr},  // quoted fields, no tabs
        {"\"Date\tOpen\" \"x\tx\"\n", nullptr},                // two fields
        {"Date\tOpen\n", nullptr},
    };
    for (const auto& [text, unwrapped] : cases) {
        const auto out = UnwrapPastedLines(text);
        EXPECT_EQ(out.has_value(), unwrapped != nullptr) << text;
        // Both must be there before the texts are compared: an empty result can't be read, and a
        // null expectation is no text. The check above has already reported a mismatch.
        if (out && unwrapped) {
            EXPECT_EQ(*out, unwrapped) << text;
        }
    }
}

// The times of lines 2, 3, ... ("a|b"), read as the rows would read them:
// the order decided and the first bar's time once final, or the refusal.
struct TimesRead {
    // Filled in for a refusal as well, so it tells what was decided up to that point.
    DateOrder Order;
    std::int64_t First = 0;
    // The whole refusal with its file and line, or empty when the times were read.
    std::string Error;
};

TimesRead ReadTimes(std::string_view joined, DateOrder given) {
    std::vector<std::string_view> texts;
    // "<=" lets the loop take the piece after the last '|'. For "a|b", size 3, the pieces start at
    // 0 and 2, and the next start, 4, ends it; an empty text gives one empty piece. The pieces are
    // views, so the joined text must outlive them.
    for (std::size_t at = 0, bar; at <= joined.size(); at = bar + 1) {
        bar = std::min(joined.find('|', at), joined.size());
        texts.push_back(joined.substr(at, bar - at));
    }
    TimeForm form(given, "Date", kMessages);
    std::vector<Bar> bars;
    TimeTexts times;
    TimesRead read;
    try {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            bars.emplace_back().Time = form.Read(texts[i], i + 2, i);
            times.push_back(texts[i]);
        }
        // Must run before any time is used. For "01/02/2024|01/13/2024" the second row shows the
        // month comes first, and only then can the first be settled as 2 January. The texts go
        // along with the bars, index for index.
        form.Finish(bars, times);
        read.First = bars[0].Time;
    } catch (const CsvError& error) {
        read.Error = error.what();
    }
    read.Order = form.Order();
    return read;
}

constexpr DateOrder either = DateOrder::Undecided, dmy = DateOrder::DayFirst, mdy = DateOrder::MonthFirst,
                    ymd = DateOrder::YearFirst;
// "01/02/2024" read month-first and day-first: the two values are 30 days apart, so the first
// bar's time alone shows which order was used.
constexpr std::int64_t kJan2 = 1704153600, kFeb1 = 1706745600;  // 2024, 00:00 UTC
// The two ends of the window for two-digit years: 68 means 2068 and 69 means 1969. The latter is
// 364 days before 1970, so -364 * 86400.
constexpr std::int64_t kJan2Of2068 = 3092688000, kJan2Of1969 = -31449600;

TEST(TimeForm, TheFileDecidesHowItsTimesRead) {
    struct Case {
        const char* times;
        // The order asked for and the one reported at the end. Times that need no order, such as
        // year-first dates and plain numbers, leave it undecided.
        DateOrder given, order;
        // Unix seconds, whatever unit the text uses.
        std::int64_t first;
    };
    // Numbers are judged as a group. One value too large for seconds sets the unit for its
    // neighbours: beside 1000000000000, the 999999999999 is milliseconds too and gives 999999999.
    // One that is no date undoes the date reading: 20240102093099 has 99 seconds, so its neighbour
    // 20240102093000 is microseconds and gives 20240102. Nanoseconds round down, not towards zero:
    // -1.5 seconds becomes -2.
    const Case cases[] = {
        {"01/02/2024|13/02/2024", either, dmy, kFeb1},      // a day over 12 decides
        {"01/02/2024|01/13/2024", either, mdy, kJan2},      // so here, and the first row is read again
        {"01/02/2024", mdy, mdy, kJan2},                    // --date-order
        {"2024-01-02", either, either, kJan2},              // the year first needs no order
        {"20240102|20240103", either, either, kJan2},       // eight digits: dates
        {"20240102|1704240000", either, either, 20240102},  // beside Unix seconds: seconds
        {"202401020930|202401020931", either, either, kJan2 + 34200},    // YYYYMMDDHHMM
        {"20240102093000|20240102093059", either, either, kJan2 + 34200},  // YYYYMMDDHHMMSS
        {"19690101|19690102", either, either, 19690101},                  // before 1970: Unix seconds
        {"999999999999|1000000000000", either, either, 999999999},        // milliseconds, 12 digits to 13
        {"0|1704153600000", either, either, 0},                           // the largest sets the unit
        {"1704153600000000|1704153600000001", either, either, kJan2},     // microseconds
        {"-1500000000|1704153600000000000", either, either, -2},          // nanoseconds, rounded down
        {"20240102093000|20240102093099", either, either, 20240102},      // not all dates: microseconds
        {"-9223372036854775808|9223372036854775807", either, either,      // beyond 2100 in every unit
         std::numeric_limits<std::int64_t>::min()},
        // Two-digit years: 00-68 this century, 69-99 the last.
        {"02/01/24|13/01/24", either, dmy, kJan2},
        {"02.01.68", dmy, dmy, kJan2Of2068},
        {"01/02/69", mdy, mdy, kJan2Of1969},
        {"240102|240103", either, either, kJan2},                         // YYMMDD
        {"680102", either, either, kJan2Of2068},
        {"690102", either, either, kJan2Of1969},
        {"240102|1704240000", either, either, 240102},                    // beside Unix seconds: seconds
        {"24/01/02|24/01/13", ymd, ymd, kJan2},                           // --date-order ymd
        {"24-1-2 09:30", ymd, ymd, kJan2 + 34200},
    };
    for (const Case& c : cases) {
        const TimesRead read = ReadTimes(c.times, c.given);
        // Checked first, because after a refusal the first time is still its default 0 and the
        // later mismatches would only follow from that.
        EXPECT_EQ(read.Error, "") << c.times;
        EXPECT_EQ(read.Order, c.order) << c.times;
        EXPECT_EQ(read.First, c.first) << c.times;
    }
}

TEST(TimeForm, AnOrderNoRowDecidesOrOneMixedIsRefused) {
    struct Case {
        const char* times;
        DateOrder given;
        const char* error;
    };
    const Case cases[] = {
        {"01/02/2024|02/03/2024", either,
         "t.csv:2: Date: \"01/02/2024\" could be day-first or month-first and no row of the file decides; give "
         "--date-order dmy or --date-order mdy"},
        {"13/01/2024|01/14/2024", either,
         "t.csv:3: Date: \"01/14/2024\" has its month first, but line 2 \"13/01/2024\" has its day first; the file "
         "mixes date orders: write every date one way"},
        {"13/01/2024", mdy, "t.csv:2: Date: \"13/01/2024\" is not a month-first date (--date-order mdy)"},
        {"01/02/03|02/03/04", either,
         "t.csv:2: Date: \"01/02/03\" could be day-first, month-first or year-first (YY/MM/DD) and no row of the "
         "file decides; give --date-order dmy, --date-order mdy or --date-order ymd"},
        {"24/01/31|35/01/02", either,
         "t.csv:3: Date: \"35/01/02\" is no date with its day or month first, but reads as YY/MM/DD; if the file "
         "writes its dates that way, give --date-order ymd"},
        {"31.01.2024", ymd,
         "t.csv:2: Date: \"31.01.2024\" is not a year-first date with a two-digit year (--date-order ymd)"},
    };
    // Compares the whole text, so the line number, the quoted date and the suggested options are
    // all pinned, and a change of wording has to be made here too.
    for (const Case& c : cases) EXPECT_EQ(ReadTimes(c.times, c.given).Error, c.error) << c.times;
}

}  // namespace

}  // namespace wvad
