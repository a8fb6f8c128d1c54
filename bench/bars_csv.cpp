// Writes seeded market bars as a CSV file for the program `wvad`:
//   wvad_bench_csv BARS FILE [SEED]
// Without SEED these are the bars of BM_FullHistoryOfFile, so the program and
// the module are timed on the same bars: numbers are written as the shortest
// text that reads back to the same double, times as whole minutes.
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/market_bars.h"

namespace {

void AppendNumber(std::string& out, double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, end);
}

// "YYYY-MM-DD HH:MM" in UTC, for times of whole minutes from 1970 on.
void AppendTime(std::string& out, std::int64_t unixSeconds) {
    using namespace std::chrono;
    const std::int64_t minutes = unixSeconds / 60;
    const year_month_day date{sys_days{days{minutes / 1440}}};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(minutes % 1440 / 60), static_cast<int>(minutes % 60));
    out += text;
}

bool ParseWhole(const char* text, std::uint64_t low, std::uint64_t high, std::uint64_t& out) {
    const auto [end, error] = std::from_chars(text, text + std::strlen(text), out);
    return error == std::errc{} && *end == '\0' && out >= low && out <= high;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t bars = 0;
    std::uint64_t seed = 0;
    if (argc < 3 || argc > 4 || !ParseWhole(argv[1], 1, 100'000'000, bars) ||
        (argc == 4 && !ParseWhole(argv[3], 0, UINT32_MAX, seed))) {
        std::fprintf(stderr, "usage: wvad_bench_csv BARS FILE [SEED]  (BARS from 1 to 100000000)\n");
        return 2;
    }
    const std::vector<HostBar> series =
        MarketBars(bars, argc == 4 ? static_cast<std::uint32_t>(seed) : kMarketSeed);
    std::FILE* file = std::fopen(argv[2], "wb");
    if (file == nullptr) {
        std::perror(argv[2]);
        return 2;
    }
    std::string text = "Time,Open,High,Low,Close,Volume\n";
    text.reserve(1 << 20);
    bool written = true;
    for (const HostBar& bar : series) {
        AppendTime(text, bar.Time);
        for (double value : {bar.Open, bar.High, bar.Low, bar.Close, bar.Volume}) {
            text += ',';
            AppendNumber(text, value);
        }
        text += '\n';
        if (text.size() > (1 << 20) - 256) {
            written = written && std::fwrite(text.data(), 1, text.size(), file) == text.size();
            text.clear();
        }
    }
    written = written && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written) {
        std::perror(argv[2]);
        return 2;
    }
    return 0;
}
