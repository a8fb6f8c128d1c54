// A file's rows read in parts on several threads give what reading them in
// one go gives: the same bars, times, notes and account of the file, or the
// same fault with the same line.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "program/input/bar_lines.h"
#include "program/input/bar_rows.h"
#include "program/input/checked_read.h"
#include "program/input/decimal_mark.h"
#include "program/input/file_layout.h"
#include "program/input/read_bar_file.h"
#include "program/input/reader_messages.h"
#include "program/input/row_parts.h"
#include "program/input/time_form.h"

namespace wvad {

namespace {

// All that a read leaves behind, flattened so that two reads can be compared field by field. A
// refused read fills only `error`; a read that succeeds leaves `error` empty and fills the rest
// from the file.
struct Outcome {
    std::vector<std::int64_t> times;
    // Five entries for each bar, in the order open, high, low, close, volume, so bar i starts at 5
    // * i. Comparing bits rather than doubles tells -0.0 from 0.0 and lets a NaN equal itself.
    std::vector<std::uint64_t> values;  // each value's bits
    std::vector<std::string> texts;
    std::vector<std::uint32_t> nanos;
    std::vector<std::string> notes;
    std::string howRead, error;
};

// What `read` gives, or its fault.
template <typename ReadFile>
Outcome Summarize(ReadFile read) {
    // Only a CsvError becomes part of the outcome. Any other exception passes through and fails
    // the test, so it can't be taken for a refusal that both ways of reading agree on.
    Outcome out;
    try {
        const BarFile file = read();
        for (std::size_t i = 0; i < file.Bars.size(); ++i) {
            const Bar& bar = file.Bars[i];
            out.times.push_back(bar.Time);
            for (const double value : {bar.Open, bar.High, bar.Low, bar.Close, bar.Volume}) {
                std::uint64_t bits;
                std::memcpy(&bits, &value, sizeof bits);
                out.values.push_back(bits);
            }
            // Builds a string of its own, since `file` is gone once the try block ends and the
            // outcome outlives it.
            out.texts.emplace_back(file.Times[i]);
        }
        out.nanos = file.Nanos;
        out.notes = file.Notes;
        out.howRead = file.HowRead;
    } catch (const CsvError& error) {
        out.error = error.what();
    }
    return out;
}

// `settings` comes by value, so the thread count and part size set here stay out of the caller's
// copy, which is used again for the next combination.
Outcome Read(const std::string& bytes, ReaderSettings settings, int threads, std::size_t partBytes) {
    settings.Threads = threads;
    settings.PartBytes = partBytes;
    return Summarize([&] { return ReadBarBytes(bytes, "t.csv", settings); });
}

// Takes the read on one thread as the reference and holds nine others to it: three thread counts,
// each with three part sizes. It says nothing of whether the reference itself is right, only that
// the others equal it, faults included.
void ExpectSameInParts(const std::string& bytes, const ReaderSettings& settings, const std::string& what) {
    const Outcome whole = Read(bytes, settings, 1, 0);
    // The smallest sizes allow cuts at almost every row. The largest gives a few big parts: 9000
    // bytes make 3001, so two full parts and a remainder at most. The + 1 also keeps the size
    // above zero for an empty input.
    for (const int threads : {2, 3, 8})
        for (const std::size_t partBytes : {std::size_t{1}, std::size_t{40}, bytes.size() / 3 + 1}) {
            const Outcome parts = Read(bytes, settings, threads, partBytes);
            SCOPED_TRACE(what + " on " + std::to_string(threads) + " threads, parts of " +
                         std::to_string(partBytes) + " bytes or more");
            EXPECT_EQ(parts.error, whole.error);
            EXPECT_EQ(parts.times, whole.times);
            EXPECT_EQ(parts.values, whole.values);
            EXPECT_EQ(parts.texts, whole.texts);
            EXPECT_EQ(parts.nanos, whole.nanos);
            EXPECT_EQ(parts.notes, whole.notes);
            EXPECT_EQ(parts.howRead, whole.howRead);
        }
}

// The settings every fixture is read with: as they come, with bad rows skipped, so that the notes
// are compared where a refusal would otherwise end the read, and with the date order given instead
// of found from the rows.
std::vector<ReaderSettings> SettingsToTry() {
    ReaderSettings skipping;
    skipping.SkipBadRows = true;
    ReaderSettings monthFirst;
    monthFirst.Order = DateOrder::MonthFirst;
    return {ReaderSettings{}, skipping, monthFirst};
}

TEST(RowsInParts, EveryFixtureAsInOneGo) {
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(WVAD_READER_DATA)) {
        if (!entry.is_regular_file()) continue;
        // Counted before the read, so files refused early count too. The check at the end is for a
        // folder that is nearly empty, where the loop would pass without comparing much.
        ++files;
        ReaderSettings detect;
        std::string bytes;
        try {
            // The bytes are fetched once and then read from memory, so every combination of
            // settings, threads and part sizes starts from the same input.
            bytes = ReadCheckedBytes(entry.path().string(), "t.csv", detect.Encoding);
        } catch (const CsvError&) {
            continue;  // refused before the rows are reached
        }
        for (const ReaderSettings& settings : SettingsToTry())
            ExpectSameInParts(bytes, settings, entry.path().filename().string());
    }
    EXPECT_GT(files, 10u);
}

// Read from its file, where the arrival check has seen every byte (an ASCII
// file then skips the UTF-8 check), as from its bytes in memory.
TEST(RowsInParts, EveryFixtureFromItsFileAsFromItsBytes) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(WVAD_READER_DATA)) {
        if (!entry.is_regular_file()) continue;
        const std::string path = entry.path().string();
        // Each encoding is tried on its own: a file refused under one is passed over for that one
        // only and still compared under the others.
        for (const TextEncoding encoding : {TextEncoding::Detect, TextEncoding::Utf8, TextEncoding::Gbk}) {
            ReaderSettings settings;
            settings.Encoding = encoding;
            std::string bytes;
            try {
                bytes = ReadCheckedBytes(path, "t.csv", encoding);
            } catch (const CsvError&) {
                continue;  // refused before the rows are reached
            }
            const Outcome fromFile = Summarize([&] { return ReadBarFile(path, "t.csv", settings); });
            const Outcome fromBytes = Summarize([&] { return ReadBarBytes(bytes, "t.csv", settings); });
            SCOPED_TRACE(entry.path().filename().string());
            EXPECT_EQ(fromFile.error, fromBytes.error);
            EXPECT_EQ(fromFile.values, fromBytes.values);
            EXPECT_EQ(fromFile.texts, fromBytes.texts);
            EXPECT_EQ(fromFile.notes, fromBytes.notes);
            EXPECT_EQ(fromFile.howRead, fromBytes.howRead);
        }
    }
}

// A file of `rows` bars, one a day, with `change` making row i's line.
template <typename Change>
std::string Generated(std::size_t rows, const std::string& end, Change change) {
    std::string text = "Date,Open,High,Low,Close,Volume" + end;
    for (std::size_t i = 0; i < rows; ++i) {
        // Times are whole seconds, a day apart: row 0 is 19000 * 86400 = 1641600000. The close
        // runs from 10 to 10.75 as i % 7 goes from 0 to 6, which keeps it between the low of 10
        // and the high of 11.25.
        const std::int64_t day = 19000 + static_cast<std::int64_t>(i);
        std::string line = std::to_string(day * 86400) + ",10.5,11.25,10," + std::to_string(10 + i % 7 * 0.125) +
                           "," + std::to_string(100 + i % 13);
        // Called before the line end is added, so a change may edit the row, replace it, or append
        // a second line after a line end of its own.
        change(i, line);
        text += line + end;
    }
    return text;
}

// The same with one bar a minute, in whole seconds throughout.
template <typename Change>
std::string MinuteBars(std::size_t rows, const std::string& end, Change change) {
    // The daily time, up to the first comma, is replaced before the caller's change runs, so that
    // change sees the minute's time. Row 0 is at 1600000000 and row 1 at 1600000060.
    return Generated(rows, end, [&](std::size_t i, std::string& line) {
        line.replace(0, line.find(','), std::to_string(1600000000 + 60 * static_cast<std::int64_t>(i)));
        change(i, line);
    });
}

TEST(RowsInParts, GeneratedFilesWithFaultsLateAsInOneGo) {
    // Row 2400 of 3000 is four fifths of the way in, so rows well past the first third of the file
    // carry the fault, and its line number must count all the rows before it.
    const std::size_t n = 3000, late = 2400;
    const auto replaced = [](std::size_t row, const std::string& line) {
        // Captures by copy, because the lambda returned is called after `row` and `line` of the
        // outer one are gone.
        return [=](std::size_t i, std::string& text) {
            if (i == row) text = line;
        };
    };
    struct Case {
        const char* what;
        std::string text;
    };
    // Rows meant to fit in time order carry their own day's time: for row 2400 that is (19000 +
    // 2400) * 86400 = 1848960000. The milliseconds case multiplies by 86400000 and adds 5, so its
    // time is in another unit than the rows around it.
    const std::vector<Case> cases = {
        {"clean, LF", Generated(n, "\n", [](std::size_t, std::string&) {})},
        {"clean, CR LF", Generated(n, "\r\n", [](std::size_t, std::string&) {})},
        {"clean, CR alone", Generated(n, "\r", [](std::size_t, std::string&) {})},
        {"a price that is no number", Generated(n, "\n", replaced(late, "1900000000,10,x,9,10,5"))},
        {"too few fields", Generated(n, "\n", replaced(late, "1900000000,10,11"))},
        {"a row without values", Generated(n, "\n", replaced(late, "1900000000,,,,,"))},
        {"a blank line", Generated(n, "\n", replaced(late, "  "))},
        {"no volume", Generated(n, "\n", replaced(late, std::to_string((19000 + late) * 86400) + ",10,11,9,10,"))},
        {"outside the range", Generated(n, "\n", replaced(late, std::to_string((19000 + late) * 86400) + ",12,11,9,10,1"))},
        {"out of time order", Generated(n, "\n", replaced(late, "1000,10,11,9,10,5"))},
        {"a repeated row", Generated(n, "\n",
                                     [&](std::size_t i, std::string& text) {
                                         // The right side is built first, so the row is followed
                                         // by a full copy of itself and the file has one line more
                                         // than n.
                                         if (i == late) text += "\n" + text;
                                     })},
        {"milliseconds late", Generated(n, "\n", replaced(late, std::to_string((19000 + late) * 86400000LL + 5) +
                                                                   ",10,11,9,10,5"))},
        {"a fraction late", Generated(n, "\n",
                                      [&](std::size_t i, std::string& text) {
                                          // From row 2400 to the end every time gains a fraction,
                                          // as in 1848960000.25, while the 2400 rows before it
                                          // have none. What the early rows show of the time's form
                                          // doesn't hold for the late ones.
                                          if (i >= late) text.insert(text.find(','), ".25");
                                      })},
        {"a cut last line", Generated(n, "\n", [&](std::size_t i, std::string& text) {
             if (i == n - 1) text = "19";
         })},
        {"a currency sign late", Generated(n, "\n", replaced(late, std::to_string((19000 + late) * 86400) +
                                                                     ",$10,$11,$9,$10,5"))},
        {"two currencies, early and late", Generated(n, "\n", [&](std::size_t i, std::string& text) {
             // Row 1 has $10 and row 2400 has US$10. Parts that hold only one of the two rows see
             // a single currency, so the conflict shows only when what they found is brought
             // together.
             if (i == 1 || i == late) text = std::to_string((19000 + i) * 86400) + (i == 1 ? ",$10" : ",US$10") + ",11,9,10,5";
         })},
    };
    ReaderSettings skipping;
    skipping.SkipBadRows = true;
    for (const Case& c : cases) {
        ExpectSameInParts(c.text, {}, c.what);
        ExpectSameInParts(c.text, skipping, std::string(c.what) + ", bad rows skipped");
    }
    // Bad rows in several parts, more than the note lists.
    const std::string manyBad = Generated(n, "\n", [](std::size_t i, std::string& text) {
        // Rows 499, 999 and so on up to 2999, six in all, the last being the file's final row.
        if (i % 500 == 499) text = "1900000000,10,x,9,10,5";
    });
    ExpectSameInParts(manyBad, skipping, "bad rows throughout, skipped");
}

// Dates with the year last: the order is decided by the first day above 12,
// early or late in the file, either way.
TEST(RowsInParts, DateOrderDecidedAnywhere) {
    // `row` counts days from the oldest whatever the file's direction, so with the newest first,
    // row 5 stands near the end. Except in the deciding row, day and month both stay within 1 to
    // 12. Row 1500 falls in June 2010 and gets day 20: 6/20/2010 with the month first, else
    // 20/6/2010.
    const auto dates = [](std::size_t decidingRow, bool monthFirst, bool newestFirst) {
        std::string text = "Date,Open,High,Low,Close,Volume\n";
        for (std::size_t i = 0; i < 3000; ++i) {
            const std::size_t row = newestFirst ? 2999 - i : i;
            const int year = 2000 + static_cast<int>(row / 144), month = 1 + static_cast<int>(row / 12 % 12);
            const int day = row == decidingRow ? 20 : 1 + static_cast<int>(row % 12);
            const int first = monthFirst ? month : day, second = monthFirst ? day : month;
            // The volume is the row's own number, so parts joined in the wrong order would show in
            // the values as well as in the times.
            text += std::to_string(first) + "/" + std::to_string(second) + "/" + std::to_string(year) +
                    ",1,2,1,1.5," + std::to_string(row) + "\n";
        }
        return text;
    };
    // Row 9999 is beyond the 3000 rows, so in those files no day is above 12 and nothing in the
    // dates decides the order.
    for (const std::size_t decidingRow : {std::size_t{5}, std::size_t{1500}, std::size_t{2990}, std::size_t{9999}})
        for (const bool monthFirst : {false, true})
            for (const bool newestFirst : {false, true})
                ExpectSameInParts(dates(decidingRow, monthFirst, newestFirst), {},
                                  "deciding row " + std::to_string(decidingRow) + (monthFirst ? ", month first" : "") +
                                      (newestFirst ? ", newest first" : ""));
}

// A file large enough that its rest is read on threads and looked over in
// slices, and its order checked on threads: the same bytes, and a fault
// late in it worded and placed as when the file is read and checked in turn.
TEST(RowsInParts, LargeFileReadOnThreadsAsInTurn) {
    const std::size_t n = 160000, late = 150000;  // about 6 MB
    const auto replaced = [](std::size_t row, std::string line) {
        return [=](std::size_t i, std::string& text) {
            if (i == row) text = line;
        };
    };
    struct Case {
        const char* what;
        std::string text;
        // Compared as the start of the message, so it may stop before details such as a length
        // limit. Empty means the file must be read without a fault.
        std::string refusal;  // what the message says, if the file is refused
    };
    const std::string at = "t.csv:" + std::to_string(late + 2) + ": ";
    // The column follows from the text: "1900000000,10," is 14 characters, so the bad byte is the
    // 15th. The zero byte's string is given a length, or it would end at that byte. In the last
    // lone CR case the added bar is at 1609000030, between its neighbours at 1609000000 and
    // 1609000060, so the order holds.
    const std::vector<Case> cases = {
        {"clean, LF", MinuteBars(n, "\n", [](std::size_t, std::string&) {}), ""},
        {"clean, CR LF", MinuteBars(n, "\r\n", [](std::size_t, std::string&) {}), ""},
        {"clean, CR alone", MinuteBars(n, "\r", [](std::size_t, std::string&) {}), ""},
        {"a control byte late", MinuteBars(n, "\n", replaced(late, "1900000000,10,\x01,9,10,5")),
         at + "binary data: byte \"\\x01\" at column 15"},
        {"a zero byte late", MinuteBars(n, "\n", replaced(late, std::string("1900000000,10,\0,9,10,5", 23))),
         at + "binary data: byte \"\\x00\" at column 15"},
        {"a line too long late", MinuteBars(n, "\n", replaced(late, std::string(kMaxCsvLine + 1, '7'))),
         at + "line is longer than"},
        {"a long line that passes the arrival check",
         MinuteBars(n, "\r\n", replaced(late, std::string(kMaxCsvLine, '7'))), at + "expected 6 fields"},
        // A CR alone ends a line there, as in an old Mac's file.
        {"a lone CR in a LF file", MinuteBars(n, "\n", replaced(late, "1900000000,10,11\r,9,10,5")),
         at + "expected 6 fields as in the header, found 3"},
        {"a lone CR between two bars in a LF file",
         MinuteBars(n, "\n", replaced(late, std::to_string(1600000000 + 60 * late) + ",10,11,9,10,5\r" +
                                                std::to_string(1600000000 + 60 * late + 30) + ",10,11,9,10,5")),
         ""},
        {"UTF-8 late", MinuteBars(n, "\n", replaced(late, "1900000000,10,11,9,10,5 \xC3\xA9")),
         at + "Volume: not a number: \"5 \xC3\xA9\""},
        {"GBK late", MinuteBars(n, "\n", replaced(late, "1900000000,10,11,9,10,5 \xB9\xC9")),
         at + "Volume: not a number: \"5 \xE8\x82\xA1\""},
        {"out of time order late", MinuteBars(n, "\n", replaced(late, "1000,10,11,9,10,5")),
         at + "Date: \"1000\" is not after"},
        {"a repeated row late", MinuteBars(n, "\n", [&](std::size_t i, std::string& text) {
             if (i == late) text += "\n" + text;
         }), ""},
    };
    // Named for this run: other runs of the tests may share the folder.
    const std::filesystem::path path =
        std::filesystem::path(testing::TempDir()) / (std::to_string(std::random_device{}()) + "-wvad_large_parts.csv");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // Opened as binary so that the line ends under test reach the disk unchanged, and
            // closed before the reads below so that no bytes are left in the buffer.
            std::FILE* out = std::fopen(path.string().c_str(), "wb");
            ASSERT_NE(out, nullptr);
            ASSERT_EQ(std::fwrite(c.text.data(), 1, c.text.size(), out), c.text.size());
            std::fclose(out);
        }
        // A refusal is turned into text, so one comparison covers both the bytes and the message.
        // The ASCII flag comes back through the reference and is compared apart.
        const auto readBytes = [&](int threads, bool& ascii) {
            try {
                return ReadCheckedBytes(path.string(), "t.csv", TextEncoding::Detect, &ascii, threads);
            } catch (const CsvError& error) {
                return std::string("refused: ") + error.what();
            }
        };
        bool asciiInTurn = false, asciiOnThreads = false;
        EXPECT_EQ(readBytes(4, asciiOnThreads), readBytes(1, asciiInTurn));
        EXPECT_EQ(asciiOnThreads, asciiInTurn);
        ReaderSettings inTurn, onThreads;
        onThreads.Threads = 4;
        const Outcome whole = Summarize([&] { return ReadBarFile(path.string(), "t.csv", inTurn); });
        const Outcome parts = Summarize([&] { return ReadBarFile(path.string(), "t.csv", onThreads); });
        // Only the read with default settings is held to the expected text. The read on four
        // threads is then held to that one, so its message and line number are checked too.
        if (c.refusal.empty())
            EXPECT_EQ(whole.error, "");
        else
            EXPECT_EQ(whole.error.rfind(c.refusal, 0), 0u) << whole.error;
        EXPECT_EQ(parts.error, whole.error);
        EXPECT_EQ(parts.values, whole.values);
        EXPECT_EQ(parts.texts, whole.texts);
        EXPECT_EQ(parts.notes, whole.notes);
        EXPECT_EQ(parts.howRead, whole.howRead);
    }
    std::filesystem::remove(path);
}

// A clean file is in fact read in parts, not in one go after all.
TEST(RowsInParts, CleanFileJoins) {
    // About 39 bytes a row make some 117 kB, far above the part size of 1000 set below, so there
    // is enough to share among four threads.
    const std::string text = Generated(3000, "\r", [](std::size_t, std::string&) {});
    const ReaderMessages messages("t.csv");
    ReaderSettings settings;
    settings.Threads = 4;
    settings.PartBytes = 1000;
    BarLines lines(text, messages);
    // The steps depend on each other: the layout is needed to decide the decimal mark and to label
    // the times, and the rows need all three.
    const FileLayout layout = FindLayout(lines, settings, messages);
    const DecimalMark mark = DecideDecimalMark(lines, layout, settings.Decimal, messages);
    TimeForm times(settings.Order, layout.TimeLabel(), messages);
    BarFile file;
    BarRows rows(layout, mark, times, messages, file);
    // The other tests compare results only, so they would still pass if reading in parts gave up
    // each time. The returned value is what shows that it went through, and the count that the
    // bars reached `file`.
    EXPECT_TRUE(ReadRowsInParts(lines, layout, mark, settings, messages, times, rows));
    EXPECT_EQ(file.Bars.size(), 3000u);
}

}  // namespace

}  // namespace wvad
