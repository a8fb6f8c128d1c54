// The program's outputs from Python: OutputSet, all or nothing.
#pragma once

#include <pybind11/pybind11.h>

namespace wvad {

void BindOutputs(pybind11::module_& m);

}  // namespace wvad
