// The WVAD indicator: volume weighted by where each bar closes within its range.
#pragma once

#include <string>

#include "module/host/system_funcs.h"

// Evaluates the bar that CurrentBarIndex names and plots "WVAD", "WVAD Avg"
// and the zero line. All state lives in series under `prefix`.
void WVADBody(CSystemFuncs& funcs, const std::string& prefix, double SumLength, double AvgLength);
