// Whether the chart page's kernel, evaluating the page's bars, gives the line
// and its average as these very doubles: the page then computes them rather
// than carrying them (two thirds of a long page).
#pragma once

#include "program/output/evaluated.h"
#include "program/output/page_data.h"

namespace wvad {

// Only where the page embeds the kernel, for whole lengths within the page's
// bound, and checked value by value with the same kernel (every build of it
// is tested bit-equal to the module): equal to the bit or NaN for NaN, and
// the same warm-up. Anything else (another evaluation, a live feed's values,
// fractional lengths) is shipped as it is.
bool KernelGivesPlots(const Evaluated& evaluated, const PageLengths& lengths);

}  // namespace wvad
