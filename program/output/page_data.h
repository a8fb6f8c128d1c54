// The bars and plots of the chart page, as the JSON block that page/chart/decode.mjs
// reads. Every double comes back bit for bit: a price as a whole number of
// the file's decimal step where it is one (else as its shortest text), as
// a varint of its step from the price before; a whole volume as a varint;
// a time as the step from the bar before; a plot's values as little-endian
// float64 in base64 (a plot of one value throughout as that value once),
// every NaN or missing value as the one quiet NaN; or, where the page embeds
// the kernel and it gives the line and its average as these very doubles
// (the caller's check), those two marked "byKernel" for the page to compute
// from its bars.
#pragma once

#include <string>
#include <string_view>

#include "program/output/evaluated.h"

namespace wvad {

struct PageLengths {
    double Sum = 0, Average = 0;
};

std::string PageData(const Evaluated& evaluated, const PageLengths& lengths, bool kernelGivesPlots = false);

// Bytes as base64 text (with padding), as the page's script reads it.
void AppendBase64(std::string& out, std::string_view bytes);

// The file's interval as traders name it ("1m", "1D"), empty for one bar.
std::string PageInterval(const BarView& bars);

}  // namespace wvad
