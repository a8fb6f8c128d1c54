// The list of what an interrupted run removes, as the handlers of both
// systems and the threads that fill it share it.
#pragma once

#include <atomic>

#include "program/interrupt_cleanup.h"

namespace wvad::interrupt_list {

// A spin lock: the one kind that a signal handler may take. Threads hold it
// only for a system call or two, and never with the handler's signals open.
extern std::atomic_flag listLock;
extern CleanupEntry* newest;
extern std::atomic<bool> lineOpen;

// True when the handler is to return at once: the commit takes the signal.
bool KeptForCommit(int status);

void Lock();
void Unlock();

}  // namespace wvad::interrupt_list
