// Fresh memory made resident before it is written: a large buffer filled by
// one thread would otherwise take each of its page faults, and the kernel's
// zeroing of each page, in turn while it copies. The reader and the feed ask
// for this on helper threads, ahead of the copying.
#pragma once

#include <cstddef>
#include <span>

namespace wvad {

// Storage allocated but perhaps not yet touched (a reserved vector's, say).
struct MemoryBlock {
    void* Data = nullptr;
    std::size_t Bytes = 0;
};

// Makes the whole pages within `blocks` resident, their bytes unchanged.
// Where the system has no such request (before Linux 5.14, elsewhere) it does
// nothing: the pages then come on first write as before.
void PrefaultPages(std::span<const MemoryBlock> blocks);

}  // namespace wvad
