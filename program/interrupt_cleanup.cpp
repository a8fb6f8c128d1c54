#include "program/interrupt_cleanup.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <thread>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "program/console.h"
#else
#include <pthread.h>
#include <unistd.h>
#endif

namespace wvad {

namespace {

// A spin lock: the one kind that a signal handler may take. Threads hold it
// only for a system call or two, and never with the handler's signals open.
std::atomic_flag listLock = ATOMIC_FLAG_INIT;
CleanupEntry* newest = nullptr;
std::atomic<bool> lineOpen{false};

// The commit's stage, as the handler sees it, and the first signal's status.
enum CommitStage : int { kNoCommit, kCommitting, kRollingBack };
std::atomic<int> commitStage{kNoCommit};
std::atomic<int> commitSignal{0};

// True when the handler is to return at once: the commit takes the signal.
bool KeptForCommit(int status) {
    if (commitStage.load() != kCommitting) return false;
    int none = 0;
    commitSignal.compare_exchange_strong(none, status);
    return true;
}

void Lock() {
    while (listLock.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
}

void Unlock() { listLock.clear(std::memory_order_release); }

// Called with the lock held, from the handler: only calls that a handler may make.
void RemoveEverything() {
    for (CleanupEntry* entry = newest; entry != nullptr; entry = entry->Older) {
#if defined(_WIN32)
        if (entry->OpenHandle != -1) CloseHandle(reinterpret_cast<HANDLE>(entry->OpenHandle));
        if (entry->Folder)
            RemoveDirectoryW(entry->Path.c_str());
        else
            DeleteFileW(entry->Path.c_str());
#else
        if (entry->Folder)
            rmdir(entry->Path.c_str());
        else
            unlink(entry->Path.c_str());
#endif
    }
}

#if defined(_WIN32)

BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    if (KeptForCommit(event == CTRL_CLOSE_EVENT ? 129 : 130)) return TRUE;
    while (listLock.test_and_set(std::memory_order_acquire)) {
    }
    RemoveEverything();
    RestoreLineErase();  // the console is the shell's again
    TerminateProcess(GetCurrentProcess(), event == CTRL_CLOSE_EVENT ? 129 : 130);
    return TRUE;
}

#else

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

#endif

}  // namespace

void InstallInterruptCleanup() {
#if defined(_WIN32)
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    action.sa_mask = HandledSignals();  // one handler at a time
    for (const int signal : kHandled) sigaction(signal, &action, nullptr);
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

CleanupHold::CleanupHold() {
#if !defined(_WIN32)
    // On this thread the handler must not run while it holds the lock.
    const sigset_t handled = HandledSignals();
    pthread_sigmask(SIG_BLOCK, &handled, &saved_);
#endif
    Lock();
}

CleanupHold::~CleanupHold() {
    Unlock();
#if !defined(_WIN32)
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
#endif
}

void CleanupHold::Enter(CleanupEntry& entry) {
    if (entry.Entered) return;
    entry.Older = newest;
    entry.Newer = nullptr;
    if (newest != nullptr) newest->Newer = &entry;
    newest = &entry;
    entry.Entered = true;
}

void CleanupHold::Leave(CleanupEntry& entry) {
    if (!entry.Entered) return;
    if (entry.Newer != nullptr)
        entry.Newer->Older = entry.Older;
    else
        newest = entry.Older;
    if (entry.Older != nullptr) entry.Older->Newer = entry.Newer;
    entry.Newer = entry.Older = nullptr;
    entry.Entered = false;
}

InterruptsOffForNewThreads::InterruptsOffForNewThreads() {
#if !defined(_WIN32)
    const sigset_t handled = HandledSignals();
    pthread_sigmask(SIG_BLOCK, &handled, &saved_);
#endif
}

InterruptsOffForNewThreads::~InterruptsOffForNewThreads() {
#if !defined(_WIN32)
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
#endif
}

CommitSignals::CommitSignals() {
    commitSignal.store(0);
    commitStage.store(kCommitting);
}

CommitSignals::~CommitSignals() { commitStage.store(kNoCommit); }

int CommitSignals::Pending() { return commitSignal.load(); }

void CommitSignals::RollingBack() { commitStage.store(kRollingBack); }

void SetLineOpenOnTerminal(bool open) { lineOpen.store(open); }

}  // namespace wvad
