// The history driver's workers on native builds: std::thread, the calling
// thread among them. Not freestanding, so apart from the kernel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "arrays/history_driver.h"

namespace wvad::arrays {

// Up to `count` workers (at least one). A thread that cannot be started is
// done without: the driver shares its work among those it has. Threads
// started here take no signal (POSIX: they start with every signal
// blocked), so a caller's handlers keep running on the calling thread.
Workers ThreadWorkers(unsigned count);

// Threads worth starting for `bars` bars in `groups` groups on this machine.
unsigned ThreadsFor(std::int64_t bars, std::size_t groups);

}  // namespace wvad::arrays
