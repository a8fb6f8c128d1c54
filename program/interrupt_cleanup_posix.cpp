// The interrupt handler on POSIX: SIGINT, SIGTERM, SIGHUP and SIGPIPE, kept
// off the threads that hold the list.
#include "program/interrupt_cleanup.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

#include "program/interrupt_list.h"

namespace wvad {

using namespace interrupt_list;

namespace {

// Called with the lock held, from the handler: only calls that a handler may make.
void RemoveEverything() {
    for (CleanupEntry* entry = newest; entry != nullptr; entry = entry->Older) {
        if (entry->Folder)
            rmdir(entry->Path.c_str());
        else
            unlink(entry->Path.c_str());
    }
}

constexpr int kHandled[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

sigset_t HandledSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kHandled) sigaddset(&set, signal);
    return set;
}

extern "C" void OnInterrupt(int signal) {
    if (KeptForCommit(128 + signal)) return;
    // Never released: the process ends here, whoever waits for the lock.
    while (listLock.test_and_set(std::memory_order_acquire)) {
    }
    RemoveEverything();
    if (lineOpen.load()) {
        const char end[] = "\n";
        [[maybe_unused]] const auto written = write(2, end, 1);
    }
    _exit(128 + signal);
}

}  // namespace

void InstallInterruptCleanup() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    action.sa_mask = HandledSignals();  // one handler at a time
    for (const int signal : kHandled) sigaction(signal, &action, nullptr);
    std::signal(SIGXFSZ, SIG_IGN);
}

CleanupHold::CleanupHold() {
    // On this thread the handler must not run while it holds the lock.
    const sigset_t handled = HandledSignals();
    pthread_sigmask(SIG_BLOCK, &handled, &saved_);
    Lock();
}

CleanupHold::~CleanupHold() {
    Unlock();
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

InterruptsOffForNewThreads::InterruptsOffForNewThreads() {
    const sigset_t handled = HandledSignals();
    pthread_sigmask(SIG_BLOCK, &handled, &saved_);
}

InterruptsOffForNewThreads::~InterruptsOffForNewThreads() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

}  // namespace wvad
