// One full-history evaluation and nothing else, for counting instructions:
//   valgrind --tool=callgrind --toggle-collect=Execute wvad_full_history N [SUMLENGTH]
// counts what the Execute call costs, the host's side included; divide by N.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "bench/bench_module.h"
#include "platform/feed/feed.h"

using namespace wvad;

namespace {

// FNV-1a over the bits of every value the run left: the seven series, the
// look-back fields and the plots, so two builds can be shown to agree exactly.
class Digest {
public:
    void Add(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) hash_ = (hash_ ^ bytes[i]) * 1099511628211u;
    }
    std::uint64_t Value() const { return hash_; }

private:
    std::uint64_t hash_ = 14695981039346656037u;
};

std::uint64_t RunDigest(const HostRecord& host) {
    Digest digest;
    const CVQBaseData& record = host.Record();
    for (const auto& [key, slot] : record.SeriesIndex) {
        digest.Add(key.data(), key.size());
        digest.Add(&slot, sizeof slot);
    }
    for (const auto& list : record.SeriesStore) digest.Add(list.data(), list.size() * sizeof(double));
    digest.Add(&record.MaxLookback, sizeof record.MaxLookback);
    digest.Add(&record.LookbackExceeded, sizeof record.LookbackExceeded);
    for (const PlotLine& line : host.Plots()) {
        digest.Add(line.Name().data(), line.Name().size());
        for (std::int32_t bar = 0; bar < line.Size(); ++bar) {
            const double value = line.At(bar).value_or(-0.0);
            digest.Add(&value, sizeof value);
        }
    }
    return digest.Value();
}

// A whole number from `low` to `high`, or a message naming the argument.
bool ParseCount(const char* what, const char* text, std::size_t low, std::size_t high, std::size_t& out) {
    const auto [end, error] = std::from_chars(text, text + std::strlen(text), out);
    if (error == std::errc{} && *end == '\0' && out >= low && out <= high) return true;
    std::fprintf(stderr, "wvad_full_history: %s '%s' is not a whole number from %zu to %zu\n", what, text, low,
                 high);
    return false;
}

}  // namespace

// Usage: wvad_full_history [BARS [SUMLENGTH]]; the default lengths without SUMLENGTH.
int main(int argc, char** argv) {
    std::size_t bars = 100'000;
    std::size_t sumLength = 0;
    if (argc > 3) {
        std::fprintf(stderr, "usage: wvad_full_history [BARS [SUMLENGTH]]\n");
        return 2;
    }
    if (argc > 1 && !ParseCount("bar count", argv[1], 1, 100'000'000, bars)) return 2;
    if (argc > 2 && !ParseCount("SumLength", argv[2], 1, 1'000'000, sumLength)) return 2;
    const ExecuteFunction execute = ModuleExecute();
    auto host = FreshRecord(bars);
    if (sumLength != 0) host->SetParameters({static_cast<double>(sumLength), 6.0});
    ExecuteOnce(execute, *host);
    std::printf("%zu bars evaluated, last bar %d, digest %016llx\n", bars, host->Record().CurrentBarIndex,
                static_cast<unsigned long long>(RunDigest(*host)));
    return 0;
}
