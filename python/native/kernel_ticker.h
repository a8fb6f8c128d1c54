// A tick of the kernel's stream as a plain built-in function: five floats
// in, the bar's values out, without pybind11's argument dispatch, which
// costs more than the tick itself.
#pragma once

#include <pybind11/pybind11.h>

namespace wvad {

class KernelStream;

// A callable (open, high, low, close, volume) that appends a bar
// (`newBar`) or rewrites the forming one and returns `valuesType(wvad,
// wvadAvg)`, `valuesType` a tuple subclass with two fields and no others
// (a NamedTuple). It takes floats and ints only and returns None, having
// done nothing, for any other price, which the caller checks and converts
// first. `owner` is the Python object holding `stream`; the callable keeps
// it alive.
pybind11::object MakeTicker(pybind11::handle owner, KernelStream& stream, bool newBar, pybind11::handle valuesType);

}  // namespace wvad
