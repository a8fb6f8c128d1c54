// The array kernel's part of the extension: whole histories (one symbol or
// many) and the kernel's stream.
#pragma once

#include <pybind11/pybind11.h>

namespace wvad {

void BindKernel(pybind11::module_& m);

}  // namespace wvad
