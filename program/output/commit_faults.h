// Faults that the tests put into a commit at a chosen step, to show what a
// kill, a signal or a failure there leaves. Only a build with its tests
// reads them (WVAD_TEST_COMMIT_FAULTS: "step:N:action,..." with step link,
// rename, rollback or finish (every file in place), N counted from 1, and action kill, fail, signal=N
// or wait=PATH, which holds the run until the FIFO at PATH is closed by its
// writer (on Windows: until a file appears at PATH; signal=2 is Ctrl+C there,
// any other number Ctrl+Break, which Wine does not send).
#pragma once

namespace wvad {

// Called before the step; true when the step is to fail.
bool CommitFault(const char* step);

}  // namespace wvad
