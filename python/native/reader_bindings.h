// The program's bar-file reader in the extension: a file or bytes read as
// `wvad FILE` reads them, and the program's text for a double.
#pragma once

#include <pybind11/pybind11.h>

namespace wvad {

void BindReader(pybind11::module_& m);

}  // namespace wvad
