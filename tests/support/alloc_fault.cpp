/*
 * Replaces the global operator new and delete so that tests can make allocations fail at a chosen
 * point and count the blocks still held. Allocate and AllocateAligned ask ShouldFail before they
 * touch the heap, then add to a live count that Release and ReleaseAligned take down again. The
 * controls and the allocation path share atomics, so allocations may come from several threads.
 */
#include "tests/support/alloc_fault.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(_WIN32)
#include <malloc.h>
#endif

namespace {

// The C runtime on Windows has no aligned_alloc; its aligned blocks need
// their own release.
void* AlignedBlock(std::size_t alignment, std::size_t size) {
#if defined(_WIN32)
    return _aligned_malloc(size, alignment);
#else
    return std::aligned_alloc(alignment, size);
#endif
}

void FreeAlignedBlock(void* p) {
#if defined(_WIN32)
    _aligned_free(p);
#else
    std::free(p);
#endif
}

// Constant-initialised, so they hold valid values even when operator new runs during the start-up
// of other static objects.
std::atomic<bool> armed{false};
std::atomic<bool> fired{false};
std::atomic<std::int64_t> remaining{0};
std::atomic<std::int64_t> live{0};

bool ShouldFail() {
    // The count drops only while armed, and fetch_sub yields the value before the drop: after
    // FailAfter(2) successive calls see 2, 1 and 0, so the third allocation fails and later ones
    // keep failing.
    if (armed.load(std::memory_order_relaxed) && remaining.fetch_sub(1) <= 0) {
        fired = true;
        return true;
    }
    return false;
}

void* Allocate(std::size_t size) {
    if (ShouldFail()) throw std::bad_alloc();
    // malloc(0) may return null, which would look like exhaustion here, while operator new must
    // give a real pointer for size zero.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        live.fetch_add(1, std::memory_order_relaxed);
        return p;
    }
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    if (ShouldFail()) throw std::bad_alloc();
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc may require a size that is a multiple of the alignment: 20 bytes at alignment
    // 16 become (20 + 15) / 16 * 16 = 32, and zero becomes one whole unit.
    const std::size_t rounded = (size == 0 ? align : (size + align - 1) / align * align);
    if (void* p = AlignedBlock(align, rounded)) {
        live.fetch_add(1, std::memory_order_relaxed);
        return p;
    }
    throw std::bad_alloc();
}

}  // namespace

namespace alloc_fault {

void FailAfter(std::int64_t successes) {
    remaining = successes;
    fired = false;
    armed = true;
}

void Disarm() { armed = false; }
bool Fired() { return fired; }
// Blocks from before the code under test count too, so compare two readings rather than expect
// zero.
std::int64_t LiveBlocks() { return live.load(); }

}  // namespace alloc_fault

namespace {

void Release(void* p) noexcept {
    if (p == nullptr) return;
    live.fetch_sub(1, std::memory_order_relaxed);
    std::free(p);
}

void ReleaseAligned(void* p) noexcept {
    if (p == nullptr) return;
    live.fetch_sub(1, std::memory_order_relaxed);
    FreeAlignedBlock(p);
}

}  // namespace

// Every form of the global operators is replaced, so that all storage comes
// from malloc and goes back to free. A sanitizer runtime replaces them too;
// leaving one form to it would pair its allocation with this free and be
// reported as a mismatch.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }

// Runs the throwing path and turns its exception into null, so an injected failure reaches nothrow
// callers in the form they check for.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return AllocateAligned(size, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept {
    return operator new(size, alignment, tag);
}

void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
// Aligned forms must reach FreeAlignedBlock: on Windows a block from _aligned_malloc cannot go to
// free.
void operator delete(void* p, std::align_val_t) noexcept { ReleaseAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { ReleaseAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { ReleaseAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { ReleaseAligned(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { ReleaseAligned(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { ReleaseAligned(p); }
