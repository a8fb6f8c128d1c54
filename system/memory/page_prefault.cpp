#include "system/memory/page_prefault.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace wvad {

void PrefaultPages(std::span<const MemoryBlock> blocks) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    for (const MemoryBlock& block : blocks) {
        // The whole pages of the block: a page it shares with other storage is left alone.
        const auto begin = (reinterpret_cast<std::uintptr_t>(block.Data) + page - 1) / page * page;
        const auto end = (reinterpret_cast<std::uintptr_t>(block.Data) + block.Bytes) / page * page;
        // A refusal (an old kernel, no memory to spare) leaves the pages to come on first write.
        if (begin < end) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
    }
#else
    (void)blocks;
#endif
}

}  // namespace wvad
