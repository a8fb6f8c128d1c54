#include "program/worker_heaps.h"

#include <cstdlib>  // defines __GLIBC__ with the GNU C library
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace wvad {

namespace {

// Above this, a block is mapped on its own: a file's columns and buffers
// are, the many small blocks of its parts stay in the arenas.
constexpr int kOwnMappingBytes = 1024 * 1024;

}  // namespace

void BoundWorkerHeaps() {
#if defined(__GLIBC__)
    // Setting it fixes it: it no longer follows the blocks freed.
    mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
#endif
}

}  // namespace wvad
