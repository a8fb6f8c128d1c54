// Memory of files evaluated side by side on worker threads.
#pragma once

namespace wvad {

// Makes every large block (a file's bars, its values, its output buffers) a
// mapping of its own, given back to the system when freed. The C library's
// default raises that size to the largest block freed so far, after which a
// worker's arena keeps each file's large blocks and the next file, a little
// larger, cannot reuse them: N workers then hold more than N files' worth.
// Where the C library has no such setting, nothing changes.
void BoundWorkerHeaps();

}  // namespace wvad
