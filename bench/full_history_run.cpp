// One full-history evaluation and nothing else, for counting instructions:
//   valgrind --tool=callgrind --toggle-collect=Execute wvad_full_history N
// counts what the Execute call costs, the host's side included; divide by N.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "bench_module.h"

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

}  // namespace

int main(int argc, char** argv) {
    std::size_t bars = 100'000;
    if (argc > 1) {
        const char* text = argv[1];
        const auto [end, error] = std::from_chars(text, text + std::strlen(text), bars);
        if (error != std::errc{} || *end != '\0' || bars == 0 || bars > 100'000'000) {
            std::fprintf(stderr, "wvad_full_history: bar count '%s' is not a number from 1 to 100000000\n",
                         text);
            return 2;
        }
    }
    const ExecuteFunction execute = ModuleExecute();
    auto host = FreshRecord(bars);
    execute(&host->Record());
    std::printf("%zu bars evaluated, last bar %d, digest %016llx\n", bars, host->Record().CurrentBarIndex,
                static_cast<unsigned long long>(RunDigest(*host)));
    return 0;
}
