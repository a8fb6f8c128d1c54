// Writes one of the seeded bar series of testing/bars.h as a bar file:
//   wvad_make_bars [--daily] BARS FILE [SEED]
// Minute bars by default, with the seed of the program's benchmarks; --daily
// gives the daily series (default seed 20100101, the module benchmarks'). FILE
// "-" is standard output. Numbers are the shortest text that reads back to
// the same double; times are whole minutes (dates for daily bars), UTC.
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "testing/bars.h"

using namespace wvad;

namespace {

constexpr std::uint32_t kDailySeed = 20100101;

void AppendNumber(std::string& out, double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, end);
}

// "YYYY-MM-DD HH:MM" (or the date alone) in UTC, for times from 1970 on.
void AppendTime(std::string& out, std::int64_t unixSeconds, bool dateOnly) {
    using namespace std::chrono;
    const std::int64_t minutes = unixSeconds / 60;
    const year_month_day date{sys_days{days{minutes / 1440}}};
    char text[32];
    if (dateOnly)
        std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    else
        std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d", static_cast<int>(date.year()),
                      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                      static_cast<int>(minutes % 1440 / 60), static_cast<int>(minutes % 60));
    out += text;
}

bool ParseWhole(const char* text, std::uint64_t low, std::uint64_t high, std::uint64_t& out) {
    const auto [end, error] = std::from_chars(text, text + std::strlen(text), out);
    return error == std::errc{} && *end == '\0' && out >= low && out <= high;
}

bool WriteBars(const std::vector<HostBar>& bars, bool daily, std::FILE* file) {
    std::string text = daily ? "Date,Open,High,Low,Close,Volume\n" : "Time,Open,High,Low,Close,Volume\n";
    text.reserve(1 << 20);
    bool written = true;
    for (const HostBar& bar : bars) {
        AppendTime(text, bar.Time, daily);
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
    return written && std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

}  // namespace

int main(int argc, char** argv) {
    const bool daily = argc > 1 && std::string_view(argv[1]) == "--daily";
    char** args = argv + (daily ? 2 : 1);
    const int count = argc - (daily ? 2 : 1);
    std::uint64_t bars = 0;
    std::uint64_t seed = daily ? kDailySeed : kMinuteSeed;
    if (count < 2 || count > 3 || !ParseWhole(args[0], 1, 100'000'000, bars) ||
        (count == 3 && !ParseWhole(args[2], 0, UINT32_MAX, seed))) {
        std::fprintf(stderr, "usage: wvad_make_bars [--daily] BARS FILE [SEED]  (BARS from 1 to 100000000; FILE - "
                             "for standard output)\n");
        return 2;
    }
    const auto series = daily ? DailyBars(bars, static_cast<std::uint32_t>(seed))
                              : MinuteBars(bars, static_cast<std::uint32_t>(seed));
    const bool toStdout = std::string_view(args[1]) == "-";
    std::FILE* file = toStdout ? stdout : std::fopen(args[1], "wb");
    if (file == nullptr) {
        std::perror(args[1]);
        return 2;
    }
    const bool written = WriteBars(series, daily, file);
    if ((toStdout ? std::fflush(file) : std::fclose(file)) != 0 || !written) {
        std::perror(args[1]);
        return 2;
    }
    return 0;
}
