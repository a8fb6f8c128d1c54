/*
 * Reads a plot back from a host record as a plain vector and compares such vectors byte for byte.
 * Failures are recorded without ending the test, so a caller may get an empty or shortened vector.
 */
#include "tests/support/plot_values.h"

#include <gtest/gtest.h>

#include <cstring>

namespace wvad {

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
    // The sizes are compared first, as memcmp reads a.size() doubles from both.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

std::vector<double> PlotValues(const HostRecord& host, std::string_view name) {
    std::vector<double> values;
    const PlotLine* line = host.FindPlot(name);
    if (line == nullptr) {
        ADD_FAILURE() << "no plot named " << name;
        return values;
    }
    for (std::int32_t bar = 0; bar < host.BarCount(); ++bar) {
        const auto value = line->At(bar);
        if (!value) {
            ADD_FAILURE() << name << " not plotted on bar " << bar;
            break;
        }
        values.push_back(*value);
    }
    return values;
}

}  // namespace wvad
