// Numbered pieces of work shared out over a few threads, each thread taking
// the next piece left: a thread held up by the machine's other work then
// holds up one small piece rather than a whole share.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace wvad {

// How many pieces `size` units of work make for `threads` threads: one a
// thread, but none smaller than `least` units (and at least one piece).
inline std::size_t PieceCount(std::size_t size, std::size_t least, int threads) {
    return std::clamp<std::size_t>(size / least, 1, static_cast<std::size_t>(std::max(threads, 1)));
}

// `work(k)` for every k below `count`, on up to `threads` threads, the
// calling one among them; `work` catches what it throws.
template <typename Work>
void OnThreads(std::size_t count, int threads, Work work) {
    std::atomic<std::size_t> next{0};
    const auto take = [&] {
        for (std::size_t k; (k = next.fetch_add(1)) < count;) work(k);
    };
    std::vector<std::thread> helpers;
    try {
        const std::size_t wanted = std::min(count, static_cast<std::size_t>(std::max(threads, 1))) - 1;
        helpers.reserve(wanted);
        while (helpers.size() < wanted) helpers.emplace_back(take);
    } catch (const std::system_error&) {
        // No more threads to be had: those there are take the rest.
    }
    take();
    for (auto& helper : helpers) helper.join();
}

}  // namespace wvad
