#include "program/input/page_prefault.h"

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace wvad {

namespace {

// Below this a thread costs more than the faults it takes; and the kernel's
// page allocation and zeroing stop scaling beyond a few threads.
constexpr std::size_t kLeastShareBytes = 16 << 20;
constexpr std::size_t kMostShares = 4;

}  // namespace

void PrefaultPages(std::span<const MemoryBlock> blocks, int threads) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // The whole pages of each block, end to end as one range of work.
    struct Range {
        std::uintptr_t Begin, End;
    };
    std::vector<Range> ranges;
    std::size_t total = 0;
    for (const MemoryBlock& block : blocks) {
        const auto begin = (reinterpret_cast<std::uintptr_t>(block.Data) + page - 1) / page * page;
        const auto end = (reinterpret_cast<std::uintptr_t>(block.Data) + block.Bytes) / page * page;
        if (end <= begin) continue;
        ranges.push_back({begin, end});
        total += end - begin;
    }
    const std::size_t shares = std::clamp<std::size_t>(total / kLeastShareBytes, 1,
                                                       std::min<std::size_t>(std::max(threads, 1), kMostShares));
    // Share k: bytes [k * total / shares, (k + 1) * total / shares) of the ranges laid end to end.
    const auto populate = [&](std::size_t k) {
        const std::size_t from = total / shares * k, to = k + 1 == shares ? total : total / shares * (k + 1);
        std::size_t at = 0;
        for (const Range& range : ranges) {
            const std::size_t size = range.End - range.Begin;
            const std::size_t begin = std::max(from, at), end = std::min(to, at + size);
            if (begin < end) {
                const std::uintptr_t first = (range.Begin + (begin - at)) / page * page;
                const std::uintptr_t last = std::min(range.End, (range.Begin + (end - at) + page - 1) / page * page);
                // A refusal (an old kernel, no memory to spare) leaves the pages to come on first write.
                madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
            }
            at += size;
        }
    };
    std::vector<std::thread> helpers;
    std::size_t own = 1;  // shares from here on are taken on this thread
    try {
        helpers.reserve(shares - 1);
        for (; own < shares; ++own) helpers.emplace_back(populate, own);
    } catch (const std::system_error&) {
        // No more threads to be had: this one takes the rest.
    }
    populate(0);
    for (std::size_t k = own; k < shares; ++k) populate(k);
    for (auto& helper : helpers) helper.join();
#else
    (void)blocks;
    (void)threads;
#endif
}

}  // namespace wvad
