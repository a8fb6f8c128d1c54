// Where the bars are is decided from the head of an input before the rest
// is read, so that a stream is held only that far: the head must decide as
// the whole file would, at whichever piece it is cut, and a file, a pipe and
// bytes in memory must be read or refused alike.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "program/input/columns.h"
#include "program/input/csv_bars.h"
#include "program/input/file_head.h"
#include "program/input/read_bar_file.h"
#include "program/input/text_encoding.h"

namespace wvad {

namespace {

// The bars' count and times, the notes, or the fault.
struct Outcome {
    std::size_t bars = 0;
    std::string first, last;
    std::vector<std::string> notes;
    std::string error;

    bool operator==(const Outcome&) const = default;
};

template <typename Read>
Outcome Summarize(Read read) {
    Outcome out;
    try {
        const BarFile file = read();
        out.bars = file.Bars.size();
        out.first = file.Times.front();
        out.last = file.Times.back();
        out.notes = file.Notes;
    } catch (const std::exception& error) {
        out.error = error.what();
    }
    return out;
}

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    out << o.bars << " bars " << o.first << " to " << o.last << ", error: " << o.error;
    for (const std::string& note : o.notes) out << "; " << note;
    return out;
}

std::string Repeated(const std::string& line, std::size_t times) {
    std::string out;
    out.reserve(line.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += line;
    return out;
}

// `count` daily bars from 2000-01-01, each line ended by `end(i)`.
template <typename End>
std::string Bars(std::size_t count, End end, char separator = ',') {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t year = 2000 + i / 336, month = 1 + i / 28 % 12, day = 1 + i % 28;
        char date[32];
        std::snprintf(date, sizeof date, "%04zu-%02zu-%02zu", year, month, day);
        const std::string s(1, separator);
        out += std::string(date) + s + "10" + s + "12" + s + "9" + s + "11" + s + std::to_string(100 + i % 7) + end(i);
    }
    return out;
}

std::string Bars(std::size_t count) {
    return Bars(count, [](std::size_t) { return "\n"; });
}

std::string Utf16(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (const char c : ascii) out += c, out += '\0';
    return out;
}

const std::string kHeader = "Date,Open,High,Low,Close,Volume\n";

struct Case {
    const char* what;
    std::string text;
    const char* columns = "";  // --columns
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = [] {
        // A title line that ends where the first piece does, the 3-row
        // header's own rows then in the second.
        const std::string priceRow = "Price,Close,High,Low,Open,Volume\n";
        const std::string title = "Title " + std::string(kHeadPiece - priceRow.size() - 7, 'x') + "\n";
        std::vector<Case> c = {
            {"lines of three fields, no header", Repeated("a,b,c\n", 400000)},
            {"four long title lines above the header", Repeated("Bars of XMPL " + std::string(40000, '-') + "\n", 4) +
                                                           kHeader + Bars(3000)},
            {"blank lines below the header", kHeader + Repeated("  \n", 50000) + Bars(3000)},
            {"blank lines above a bar by position", Repeated("\n", 100000) + Bars(3000),
             "time=1,open=2,high=3,low=4,close=5,volume=6"},
            {"the 3-row header across two pieces",
             title + priceRow + "Ticker,X,X,X,X,X\nDate,,,,,\n" + Bars(3000)},
            {"a spreadsheet's paste", [] {
                 std::string text = "\"Date\tOpen\tHigh\tLow\tClose\tVolume\"\n";
                 const std::string rows = Bars(20000, [](std::size_t) { return "\"\n"; }, '\t');
                 for (std::size_t at = 0; at < rows.size();) {
                     const std::size_t end = rows.find('\n', at) + 1;
                     text += '"' + rows.substr(at, end - at);
                     at = end;
                 }
                 return text;
             }()},
            {"UTF-16 below long title lines",
             Utf16(Repeated(std::string(30000, '=') + "\r\n", 3) + "Date\tOpen\tHigh\tLow\tClose\tVolume\r\n" +
                   Bars(3000, [](std::size_t) { return "\r\n"; }, '\t'))},
            {"CR LF, LF and CR alone mixed",
             "Date,Open,High,Low,Close,Volume\r\n" +
                 Bars(20000, [](std::size_t i) { return i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r"; })},
            {"UTF-8 names, a line neither UTF-8 nor GBK at the end",
             "\xE6\x97\xA5\xE6\x9C\x9F,\xE5\xBC\x80\xE7\x9B\x98,\xE6\x9C\x80\xE9\xAB\x98,\xE6\x9C\x80\xE4\xBD\x8E,"
             "\xE6\x94\xB6\xE7\x9B\x98,\xE6\x88\x90\xE4\xBA\xA4\xE9\x87\x8F\n" +
                 Bars(20000) + "\xCA\xFD\xBE\xDD\n"},
            {"a header that lacks a column, a binary byte far below",
             "Date,Open,High,Low,Close\n" + Bars(20000) + std::string(1, '\x01') + "\n"},
            {"rows with too few fields below the header", kHeader + Repeated("a,b,c\n", 400000)},
            {"bars enough for several blocks of a pipe", kHeader + Bars(300000)},
        };
        return c;
    }();
    return cases;
}

ReaderSettings SettingsOf(const Case& c) {
    ReaderSettings settings;
    if (*c.columns != '\0') settings.Columns = ParseColumnsOption(c.columns);
    return settings;
}

// The whole text read at once, as the reader read it before it looked at heads.
Outcome ReadWhole(const Case& c) {
    return Summarize([&] {
        const Utf8Text text = DecodeBarText(c.text, TextEncoding::Detect, "t.csv");
        return ParseBarCsv(text.Text, "t.csv", SettingsOf(c));
    });
}

// A name of this run's own: other runs of the tests may share the folder.
std::filesystem::path Unique(const std::string& name) {
    static const std::string run = std::to_string(std::random_device{}());
    return std::filesystem::path(testing::TempDir()) / (run + "-" + name);
}

std::filesystem::path Written(const std::string& name, const std::string& text) {
    const std::filesystem::path path = Unique(name);
    std::FILE* out = std::fopen(path.string().c_str(), "wb");
    EXPECT_NE(out, nullptr);
    EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), out), text.size());
    std::fclose(out);
    return path;
}

TEST(FileHead, DecidesAsTheWholeFile) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        const Outcome whole = ReadWhole(c);
        EXPECT_EQ(Summarize([&] { return ReadBarBytes(c.text, "t.csv", SettingsOf(c)); }), whole);
        const std::filesystem::path path = Written("wvad_head_whole.csv", c.text);
        EXPECT_EQ(Summarize([&] { return ReadBarFile(path.string(), "t.csv", SettingsOf(c)); }), whole);
        std::filesystem::remove(path);
    }
}

TEST(FileHead, NoHeaderInTheFirstPieceOfAnEndlessStream) {
    const std::string piece = Repeated("a,b,c\n", kHeadPiece / 6 + 1).substr(0, kHeadPiece);
    try {
        HeadDecided(piece, false, "t.csv", {});
        FAIL() << "not refused";
    } catch (const CsvError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("t.csv:1: header lacks the column(s) Date Open", 0), 0u)
            << error.what();
    }
}

// However long it is, a head that shows nothing is refused at its bound,
// unlike a file read whole, which would find the header or a row at last.
TEST(FileHead, RefusedAtItsBound) {
    struct Bound {
        const char* what;
        std::string text;
        bool skipBadRows;
        const char* error;
    };
    const Bound cases[] = {
        {"blank lines above the header", Repeated(" \n", kMaxHead) + kHeader + Bars(10), false,
         "t.csv: no header with a row below it in the first 2 MiB, which are mostly blank lines; not a bar file?"},
        {"blank lines below the header", kHeader + Repeated("\n", kMaxHead) + Bars(10), false,
         "t.csv:1: no row of the header's fields in the first 2 MiB, only blank lines; not a bar file?"},
        {"rows skipped below the header", kHeader + Repeated("a,b,c\n", kMaxHead / 6 + 1) + Bars(10), true,
         "t.csv:1: no row of the header's fields in the first 2 MiB, only blank lines and rows that cannot be read; "
         "not a bar file?"},
    };
    for (const Bound& c : cases) {
        ReaderSettings settings;
        settings.SkipBadRows = c.skipBadRows;
        EXPECT_EQ(Summarize([&] { return ReadBarBytes(c.text, "t.csv", settings); }).error, c.error) << c.what;
    }
}

// Rows that cannot be read are skipped as the head runs on to the first bar.
TEST(FileHead, SkippedRowsAboveTheFirstBar) {
    ReaderSettings settings;
    settings.SkipBadRows = true;
    const std::string text = kHeader + Repeated("a,b,c\n", 20000) + Bars(10);
    const Outcome read = Summarize([&] { return ReadBarBytes(text, "t.csv", settings); });
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.bars, 10u);
}

#if !defined(_WIN32)
// Through a pipe, whose size is not known: read in blocks past its head, or
// refused there without the writer's end being read.
TEST(FileHead, APipeAsAFile) {
    std::signal(SIGPIPE, SIG_IGN);
    const std::filesystem::path fifo = Unique("wvad_head.fifo");
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(fifo);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        std::thread writer([&] {
            const int out = open(fifo.c_str(), O_WRONLY);
            for (std::size_t at = 0; out >= 0 && at < c.text.size();) {
                const ssize_t wrote = write(out, c.text.data() + at, c.text.size() - at);
                if (wrote <= 0) break;  // the reader stopped
                at += static_cast<std::size_t>(wrote);
            }
            if (out >= 0) close(out);
        });
        const Outcome piped = Summarize([&] { return ReadBarFile(fifo.string(), "t.csv", SettingsOf(c)); });
        writer.join();
        const std::filesystem::path path = Written("wvad_head_piped.csv", c.text);
        EXPECT_EQ(piped, Summarize([&] { return ReadBarFile(path.string(), "t.csv", SettingsOf(c)); }));
        std::filesystem::remove(path);
    }
    std::filesystem::remove(fifo);
}
#endif

}  // namespace

}  // namespace wvad
