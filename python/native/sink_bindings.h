// The program's sinks from Python: the plot CSV that `wvad` writes, written
// by the same writer, in pieces.
#pragma once

#include <pybind11/pybind11.h>

namespace wvad {

void BindSinks(pybind11::module_& m);

}  // namespace wvad
