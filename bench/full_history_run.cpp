// One full-history evaluation and nothing else, for counting instructions:
//   valgrind --tool=callgrind --toggle-collect=Execute wvad_full_history N
// counts what the Execute call costs, the host's side included; divide by N.
#include <charconv>
#include <cstdio>
#include <cstring>

#include "bench_module.h"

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
    std::printf("%zu bars evaluated, last bar %d\n", bars, host->Record().CurrentBarIndex);
    return 0;
}
