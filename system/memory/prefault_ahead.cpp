#include "system/memory/prefault_ahead.h"

#include <algorithm>
#include <system_error>

namespace wvad {

namespace {

constexpr std::size_t kPiece = 1 << 20;
// Helpers at most: enough to keep ahead of a copy, few enough for a machine
// that runs other work.
constexpr unsigned kMostHelpers = 6;

}  // namespace

PrefaultAhead::PrefaultAhead(MemoryBlock block, std::size_t least) : block_(block) {
    if (block.Data == nullptr || block.Bytes < least) return;
    const unsigned cores = std::thread::hardware_concurrency();
    const unsigned helpers = std::min(kMostHelpers, cores > 1 ? cores - 1 : 0u);
    try {
        helpers_.reserve(helpers);
        while (helpers_.size() < helpers) helpers_.emplace_back([this] { Help(); });
    } catch (const std::system_error&) {
        // No more threads to be had: the owner's writes take the faults.
    }
}

PrefaultAhead::~PrefaultAhead() {
    for (auto& helper : helpers_) helper.join();
}

void PrefaultAhead::Help() {
    const std::size_t pieces = (block_.Bytes + kPiece - 1) / kPiece;
    for (std::size_t k; (k = next_.fetch_add(1)) < pieces;) {
        const std::size_t at = k * kPiece;
        const MemoryBlock piece{static_cast<char*>(block_.Data) + at, std::min(kPiece, block_.Bytes - at)};
        PrefaultPages({&piece, 1});
    }
}

}  // namespace wvad
