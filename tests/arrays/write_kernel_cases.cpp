// Writes the kernel's cases (kernel_cases.h) with the module's values, for
// checking a build of the kernel that cannot link the module: the
// WebAssembly build, under node (page/test/kernel-test.mjs reads this file).
// Usage: write_kernel_cases OUT
//
// The file, little-endian throughout; a string is a u32 byte count and its
// bytes, a column is one f64 per bar:
//   "WVAD kernel v1\n\0"                         16 bytes
//   u32 histories, each:
//     name, i32 sum length, i32 avg length, i32 MaxLookback, u32 bars,
//     columns open, high, low, close, volume, WVAD, WVAD Avg
//   u32 feeds, each:
//     name, i32 sum length, i32 avg length, u32 steps, each step:
//       u8 1 for a new bar (0: the forming bar rewritten), f64 open, high,
//       low, close, volume, then after the step: f64 WVAD, WVAD Avg of the
//       forming bar and of the bar before it (0 without one), i32 MaxLookback
//     u32 bars, columns WVAD, WVAD Avg of every bar after the last step
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "module/host/contract.h"
#include "platform/feed/feed.h"
#include "platform/record/host_record.h"
#include "tests/arrays/kernel_cases.h"
#include "tests/support/plot_values.h"

namespace wvad {

namespace {

constexpr char kMagic[16] = "WVAD kernel v1\n";

class CaseFile {
public:
    explicit CaseFile(const char* path) : out_(path, std::ios::binary) {}
    // Whether every byte reached the file.
    bool Close() {
        out_.close();
        return static_cast<bool>(out_);
    }

    void U8(std::uint8_t value) { out_.put(static_cast<char>(value)); }
    void U32(std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) U8(static_cast<std::uint8_t>(value >> shift));
    }
    void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }
    void F64(double value) {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        for (int shift = 0; shift < 64; shift += 8) U8(static_cast<std::uint8_t>(bits >> shift));
    }
    void Text(std::string_view text) {
        U32(static_cast<std::uint32_t>(text.size()));
        out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    void Bytes(const char* bytes, std::size_t size) { out_.write(bytes, static_cast<std::streamsize>(size)); }

private:
    std::ofstream out_;
};

double Plotted(const HostRecord& host, std::string_view name, std::int32_t bar) {
    const PlotLine* line = host.FindPlot(name);
    if (line == nullptr || !line->At(bar)) {
        std::fprintf(stderr, "write_kernel_cases: the module plotted no %.*s on bar %d\n",
                     static_cast<int>(name.size()), name.data(), bar);
        std::exit(1);
    }
    return *line->At(bar);
}

void WriteHistory(CaseFile& file, const HistoryCase& history) {
    HostRecord host;
    host.SetParameters(history.params);
    const Evaluation evaluation = Feed(&Execute, history.bars, host);
    const Lengths lengths = LengthsOf(history.params);
    file.Text(history.name);
    file.I32(lengths.sum);
    file.I32(lengths.avg);
    file.I32(evaluation.MaxLookback);
    file.U32(static_cast<std::uint32_t>(history.bars.size()));
    for (double HostBar::*field : {&HostBar::Open, &HostBar::High, &HostBar::Low, &HostBar::Close, &HostBar::Volume})
        for (const HostBar& bar : history.bars) file.F64(bar.*field);
    for (const std::string_view plot : {kWvad, kWvadAvg})
        for (std::int32_t bar = 0; bar < host.BarCount(); ++bar) file.F64(Plotted(host, plot, bar));
}

void WriteFeed(CaseFile& file, const LiveCase& feed) {
    HostRecord host;
    host.SetParameters(feed.params);
    const Lengths lengths = LengthsOf(feed.params);
    file.Text(feed.name);
    file.I32(lengths.sum);
    file.I32(lengths.avg);
    file.U32(static_cast<std::uint32_t>(feed.steps.size()));
    for (const LiveStep& step : feed.steps) {
        FeedTick(&Execute, step.bar, step.tick, host);
        file.U8(step.tick == Tick::NewBar ? 1 : 0);
        for (const double value : {step.bar.Open, step.bar.High, step.bar.Low, step.bar.Close, step.bar.Volume})
            file.F64(value);
        const std::int32_t forming = host.BarCount() - 1;
        file.F64(Plotted(host, kWvad, forming));
        file.F64(Plotted(host, kWvadAvg, forming));
        file.F64(forming > 0 ? Plotted(host, kWvad, forming - 1) : 0.0);
        file.F64(forming > 0 ? Plotted(host, kWvadAvg, forming - 1) : 0.0);
        file.I32(host.Record().MaxLookback);
    }
    file.U32(static_cast<std::uint32_t>(host.BarCount()));
    for (const std::string_view plot : {kWvad, kWvadAvg})
        for (std::int32_t bar = 0; bar < host.BarCount(); ++bar) file.F64(Plotted(host, plot, bar));
}

}  // namespace

}  // namespace wvad

int main(int argc, char** argv) {
    using namespace wvad;
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_kernel_cases OUT\n");
        return 2;
    }
    CaseFile file(argv[1]);
    file.Bytes(kMagic, sizeof kMagic);
    const std::vector<HistoryCase> histories = AllHistoryCases();
    file.U32(static_cast<std::uint32_t>(histories.size()));
    for (const HistoryCase& history : histories) WriteHistory(file, history);
    const std::vector<LiveCase> feeds = AllLiveCases();
    file.U32(static_cast<std::uint32_t>(feeds.size()));
    for (const LiveCase& feed : feeds) WriteFeed(file, feed);
    if (!file.Close()) {
        std::fprintf(stderr, "write_kernel_cases: could not write %s\n", argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
