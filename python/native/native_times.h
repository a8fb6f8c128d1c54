// The time texts of bars read by the extension, kept in the reader's own
// block rather than as a Python string a bar: the command hands them to the
// CSV writer as they are.
#pragma once

#include <pybind11/pybind11.h>

#include "program/input/time_texts.h"

namespace wvad {

struct NativeTimes {
    TimeTexts Texts;
};

// _wvad.TimeTexts: len() and times[i] (so iteration too) give the texts as str.
void BindNativeTimes(pybind11::module_& m);

}  // namespace wvad
