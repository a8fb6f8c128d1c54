// The array kernel's stream with the memory it needs: its state, and every
// bar's prices and values so far (a stream is rebuilt from its bars).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "arrays/wvad_arrays.h"

namespace wvad {

class KernelStream {
public:
    // Lengths must be covered (arrays::IsCoveredLength): std::invalid_argument.
    KernelStream(std::int32_t sumLength, std::int32_t avgLength);

    // Each gives the forming bar's values after the step. Append throws
    // std::length_error when the stream is full, Rewrite std::out_of_range
    // without a bar.
    arrays::Values Append(const arrays::Bar& bar);
    arrays::Values Rewrite(const arrays::Bar& bar);
    // `count` bars appended, one tick each: `rows` holds their five prices in
    // turn. std::length_error, nothing appended, when they do not fit.
    void AppendAll(const double* rows, std::int64_t count);

    // The bars so far, each with its five prices in order.
    std::vector<std::array<double, 5>> Bars() const;
    // The values of the first `count` bars (at most BarCount()), copied into
    // `wvad` and `wvadAvg`. Bars are never taken away, so a count read before
    // stays valid.
    void CopyValues(std::int64_t count, double* wvad, double* wvadAvg) const;
    std::int64_t BarCount() const;
    std::int32_t MaxLookback() const;

    // True when a step may sum a whole window afresh over so many values that
    // it is worth running without the interpreter lock.
    bool LongSteps() const { return longSteps_; }

private:
    mutable std::mutex mutex_;  // Python threads may share a stream while the interpreter lock is released
    std::unique_ptr<double[]> state_;
    arrays::Stream stream_;
    std::vector<std::array<double, 5>> bars_;
    std::vector<double> wvad_;
    std::vector<double> wvadAvg_;
    bool longSteps_ = false;
};

}  // namespace wvad
