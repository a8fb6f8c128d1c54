// A large block made resident by helper threads while its owner fills it
// from the front: the owner's copying then mostly finds its pages there,
// and the page faults, the slow part on a busy machine, are shared out.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include "system/memory/page_prefault.h"

namespace wvad {

class PrefaultAhead {
public:
    // Nothing for a block below `least` bytes, or when no helper is to be had.
    explicit PrefaultAhead(MemoryBlock block, std::size_t least = kLeastBytes);
    PrefaultAhead(const PrefaultAhead&) = delete;
    PrefaultAhead& operator=(const PrefaultAhead&) = delete;
    // Waits for the helpers.
    ~PrefaultAhead();

    static constexpr std::size_t kLeastBytes = 16 << 20;

private:
    void Help();

    MemoryBlock block_;
    std::atomic<std::size_t> next_{0};  // the next piece to make resident
    std::vector<std::thread> helpers_;
};

}  // namespace wvad
