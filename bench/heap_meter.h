// Heap accounting for the benchmarks: this program's operator new and delete
// count the bytes live on the heap and the highest count since a reset. The
// module and the stand-in host allocate through them too, as they share the
// program's runtime.
#pragma once

#include <cstddef>

namespace heap_meter {

std::size_t LiveBytes();
std::size_t PeakBytes();
void ResetPeak();  // the peak starts again from the bytes live now

}  // namespace heap_meter
