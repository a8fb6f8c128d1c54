#include "support/alloc_fault.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> armed{false};
std::atomic<bool> fired{false};
std::atomic<std::int64_t> remaining{0};

void* Allocate(std::size_t size) {
    if (armed.load(std::memory_order_relaxed) && remaining.fetch_sub(1) <= 0) {
        fired = true;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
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

}  // namespace alloc_fault

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
