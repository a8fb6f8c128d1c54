// Fuzzes the host program's CSV bar reader with arbitrary bytes. The reader
// either returns bars that keep its promises (finite prices, High not below
// Low, no negative volume, times strictly rising, one time text per bar) or
// raises CsvError naming the source; anything else is a finding. Accepted
// bars are then evaluated, as the program would.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "input/csv_bars.h"
#include "sysfuncs/host_record.h"

extern "C" void Execute(CVQBaseData* baseData);

namespace {

constexpr std::string_view kName = "fuzz.csv";

[[noreturn]] void Finding(const char* what, std::size_t row) {
    std::fprintf(stderr, "finding: %s (row %zu)\n", what, row);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    BarFile file;
    try {
        file = ParseBarCsv(text, kName);
    } catch (const CsvError& error) {
        const std::string_view message = error.what();
        if (message.substr(0, kName.size() + 1) != std::string(kName) + ":")
            Finding("a message does not name the source", 0);
        return 0;
    }
    if (file.Bars.empty()) Finding("no bars and no error", 0);
    if (file.Bars.size() != file.Times.size()) Finding("bars and times differ in number", file.Bars.size());
    for (std::size_t i = 0; i < file.Bars.size(); ++i) {
        const HostBar& bar = file.Bars[i];
        for (double price : {bar.Open, bar.High, bar.Low, bar.Close, bar.Volume})
            if (!std::isfinite(price)) Finding("a value is not finite", i);
        if (bar.High < bar.Low) Finding("High below Low", i);
        if (bar.Volume < 0) Finding("negative volume", i);
        if (i > 0 && bar.Time <= file.Bars[i - 1].Time) Finding("times do not rise", i);
    }

    HostRecord host;
    for (const HostBar& bar : file.Bars) host.AppendBar(bar);
    Execute(&host.Record());
    if (host.Record().CurrentBarIndex != host.BarCount() - 1) Finding("not every bar evaluated", 0);
    return 0;
}
