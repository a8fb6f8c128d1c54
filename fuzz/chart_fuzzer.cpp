// Fuzzes the chart: bars of any prices, volumes and increasing times, the
// module's plots over them, and a title of any bytes. A chart that is not
// UTF-8 with only the characters XML allows, or that carries a coordinate
// that is not finite, is a finding; so is any sanitizer report.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "program/feed_side.h"
#include "program/output/svg_chart.h"
#include "program/output/svg_text.h"
#include "module/host/contract.h"
#include "platform/feed/feed.h"
#include "platform/record/host_record.h"

using namespace wvad;

namespace {

constexpr int kMaxBars = 3000;

double Value(FuzzedDataProvider& in) {
    static constexpr double kSpecial[] = {0.0, -0.0, 1.0, 100000000.0, 100000000.00000001, 1e17, 1e60, 1e-300,
                                          std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(),
                                          -std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
                                          std::numeric_limits<double>::quiet_NaN()};
    switch (in.ConsumeIntegralInRange(0, 2)) {
        case 0: {
            const auto bits = in.ConsumeIntegral<std::uint64_t>();
            double x;
            std::memcpy(&x, &bits, sizeof x);
            return x;
        }
        case 1: return kSpecial[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kSpecial) - 1)];
        default: return in.ConsumeFloatingPointInRange(90.0, 110.0);
    }
}

void Fail(const char* what, const std::string& svg) {
    std::fprintf(stderr, "chart_fuzzer: %s\n%s\n", what, svg.c_str());
    std::abort();
}

std::size_t Replacements(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = text.find("\xEF\xBF\xBD"); at != std::string::npos; at = text.find("\xEF\xBF\xBD", at + 3))
        ++count;
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string title = in.ConsumeRandomLengthString(64);
    std::vector<Bar> barsRead;
    TimeTexts times;
    const int bars = in.ConsumeIntegralInRange(1, kMaxBars);
    const bool repeat = in.ConsumeBool();  // the same bar again and again: long runs cheaply
    std::int64_t time = in.ConsumeIntegral<std::int64_t>();
    Bar bar;
    for (int i = 0; i < bars && (i == 0 || in.remaining_bytes() > 0 || repeat); ++i) {
        if (i == 0 || !repeat) bar = {time, Value(in), Value(in), Value(in), Value(in), Value(in)};
        barsRead.push_back(bar);
        times.push_back("t");
        const auto gap = in.ConsumeIntegralInRange<std::int64_t>(1, in.ConsumeBool() ? 86400 : std::numeric_limits<std::int64_t>::max());
        if (time > std::numeric_limits<std::int64_t>::max() - gap) break;
        time += gap;
        bar.Time = time;
    }
    HostRecord record;
    ProgramBars fed(barsRead);
    Feed(&Execute, fed, record);

    const HostEvaluation evaluated(record, times, kDefaultAvgLength);
    const std::string svg = SvgChart(evaluated.View(), title);
    if (Replacements(XmlText(svg)) != Replacements(svg)) Fail("not UTF-8, or a character XML forbids", svg);
    // Coordinates are all outside the title: no "nan" or "inf" may be left there.
    std::string drawn = svg;
    const std::size_t titleAt = drawn.find("<text class=\"title\"");
    drawn.erase(titleAt, drawn.find("</text>", titleAt) - titleAt);
    for (const char* bad : {"nan", "inf"})
        if (drawn.find(bad) != std::string::npos) Fail(bad, svg);
    if (svg.size() > 1'000'000) Fail("larger than 1 MB", svg);
    return 0;
}
