// The interrupt handler on Windows: Ctrl-C, Ctrl-Break and closing the console.
#include "program/interrupt_cleanup.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <atomic>

#include "system/console/console.h"
#include "program/interrupt_list.h"

namespace wvad {

using namespace interrupt_list;

namespace {

// Called with the lock held, from the handler: only calls that a handler may make.
void RemoveEverything() {
    for (CleanupEntry* entry = newest; entry != nullptr; entry = entry->Older) {
        if (entry->OpenHandle != -1) CloseHandle(reinterpret_cast<HANDLE>(entry->OpenHandle));
        if (entry->Folder)
            RemoveDirectoryW(entry->Path.c_str());
        else
            DeleteFileW(entry->Path.c_str());
    }
}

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

}  // namespace

void InstallInterruptCleanup() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

CleanupHold::CleanupHold() { Lock(); }

CleanupHold::~CleanupHold() { Unlock(); }

// The console's handler runs on a thread of its own: nothing to mask.
InterruptsOffForNewThreads::InterruptsOffForNewThreads() = default;

InterruptsOffForNewThreads::~InterruptsOffForNewThreads() = default;

}  // namespace wvad
