// Allocation failure on demand: the test binary's operator new fails once a
// given number of allocations have succeeded, until disarmed.
#pragma once

#include <cstdint>

namespace alloc_fault {

// The next `successes` allocations succeed; every one after them fails.
void FailAfter(std::int64_t successes);
void Disarm();
bool Fired();  // whether an allocation failed since the last FailAfter

// Blocks allocated and not yet released, for leak checks around a piece of code.
std::int64_t LiveBlocks();

// Disarms when it leaves scope, so a failing assertion cannot leave it armed.
class Scope {
public:
    explicit Scope(std::int64_t successes) { FailAfter(successes); }
    ~Scope() { Disarm(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

}  // namespace alloc_fault
