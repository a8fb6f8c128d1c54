// Fuzzes the host program's bar-file reader with arbitrary bytes: decoding
// (UTF-8, UTF-16, GBK), dialects, header search, columns by name and by
// position, date orders, decimal marks. The first byte picks the reader's
// settings, as the options would. The reader either returns bars that keep
// its promises (finite prices, High not below Low, no negative volume, times
// strictly rising, one time text per bar, notes naming the source) or raises
// CsvError naming the source; anything else is a finding. The same bytes
// read with the rows in small parts on several threads give the very same
// bars, times, notes and account, or the same message. Accepted bars are
// then evaluated, as the program would.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "module/host/contract.h"
#include "platform/feed/feed.h"
#include "platform/record/host_record.h"
#include "program/feed_side.h"
#include "program/input/read_bar_file.h"

using namespace wvad;

namespace {

constexpr std::string_view kName = "fuzz.csv";

[[noreturn]] void Finding(const char* what, std::size_t row) {
    std::fprintf(stderr, "finding: %s (row %zu)\n", what, row);
    std::abort();
}

ReaderSettings SettingsFrom(std::uint8_t choice) {
    ReaderSettings settings;
    settings.Encoding = static_cast<TextEncoding>(choice & 3);
    settings.Order = static_cast<DateOrder>((choice >> 2) % 4);
    settings.Decimal = "\0\0\0,,,.."[(choice >> 2) & 7];
    settings.SkipBadRows = __builtin_parity(choice);  // every bit is taken: their parity
    switch (choice >> 5) {
        case 1:
            settings.Columns = {{Role::Time, "", 1, "time=1"},   {Role::Open, "", 2, "open=2"},
                                {Role::High, "", 3, "high=3"},   {Role::Low, "", 4, "low=4"},
                                {Role::Close, "", 5, "close=5"}, {Role::Volume, "", 6, "volume=6"}};
            break;
        case 2:
            settings.Columns = {{Role::Date, "", 1, "date=1"},    {Role::Time, "", 2, "time=2"},
                                {Role::Open, "", 3, "open=3"},    {Role::High, "", 4, "high=4"},
                                {Role::Low, "", 5, "low=5"},      {Role::Close, "", 6, "close=6"},
                                {Role::Volume, "", 7, "volume=7"}};
            break;
        case 3: settings.Columns = {{Role::Time, "Datetime", 0, "time=Datetime"}}; break;
        case 4: settings.Columns = {{Role::Volume, "TickVol", 0, "volume=TickVol"}}; break;
        default: break;  // the header's own names
    }
    return settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Most inputs keep the default settings, so that plain files stay plain;
    // a seed beginning with a byte of 0x80 or above (UTF-16, GBK) has 0x80,
    // the default settings, before it.
    const ReaderSettings settings = size > 0 && data[0] >= 0x80 ? SettingsFrom(data[0] & 0x7f) : ReaderSettings{};
    if (size > 0 && data[0] >= 0x80) ++data, --size;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    BarFile file;
    std::string fault;
    try {
        file = ReadBarBytes(bytes, std::string(kName), settings);
    } catch (const CsvError& error) {
        fault = error.what();
        if (fault.substr(0, kName.size() + 1) != std::string(kName) + ":")
            Finding("a message does not name the source", 0);
    }
    // Parts of a few rows each, on two to four threads.
    ReaderSettings inParts = settings;
    inParts.Threads = 2 + static_cast<int>(size % 3);
    inParts.PartBytes = 1 + size % 61;
    try {
        const BarFile parts = ReadBarBytes(bytes, std::string(kName), inParts);
        if (!fault.empty()) Finding("read in parts, a refused file is read", 0);
        const std::size_t barBytes = file.Bars.size() * sizeof(Bar);
        if (parts.Bars.size() != file.Bars.size() ||
            (barBytes != 0 && std::memcmp(parts.Bars.data(), file.Bars.data(), barBytes) != 0))
            Finding("read in parts, the bars differ", 0);
        for (std::size_t i = 0; i < file.Times.size(); ++i)
            if (parts.Times[i] != file.Times[i]) Finding("read in parts, a time text differs", i);
        if (parts.Nanos != file.Nanos || parts.Zoned != file.Zoned) Finding("read in parts, the times differ", 0);
        if (parts.Notes != file.Notes || parts.HowRead != file.HowRead)
            Finding("read in parts, the notes or the account differ", 0);
    } catch (const CsvError& error) {
        if (error.what() != fault) Finding("read in parts, another message", 0);
    }
    if (!fault.empty()) return 0;
    if (file.Bars.empty()) Finding("no bars and no error", 0);
    for (const std::string& note : file.Notes)
        if (note.compare(0, kName.size(), kName) != 0) Finding("a note does not name the source", 0);
    if (file.Bars.size() != file.Times.size()) Finding("bars and times differ in number", file.Bars.size());
    if (!file.Nanos.empty() && file.Nanos.size() != file.Bars.size())
        Finding("bars and fractions of seconds differ in number", file.Bars.size());
    const auto nanos = [&](std::size_t i) -> std::uint32_t { return file.Nanos.empty() ? 0 : file.Nanos[i]; };
    for (std::size_t i = 0; i < file.Bars.size(); ++i) {
        const Bar& bar = file.Bars[i];
        for (double price : {bar.Open, bar.High, bar.Low, bar.Close, bar.Volume})
            if (!std::isfinite(price)) Finding("a value is not finite", i);
        if (bar.High < bar.Low) Finding("High below Low", i);
        if (bar.Volume < 0) Finding("negative volume", i);
        if (nanos(i) >= 1000000000) Finding("a fraction of a second of a second or more", i);
        if (i > 0 && (bar.Time < file.Bars[i - 1].Time ||
                      (bar.Time == file.Bars[i - 1].Time && nanos(i) <= nanos(i - 1))))
            Finding("times do not rise", i);
    }

    HostRecord host;
    ProgramBars bars(file.Bars);
    Feed(&Execute, bars, host);
    if (host.Record().CurrentBarIndex != host.BarCount() - 1) Finding("not every bar evaluated", 0);
    return 0;
}
