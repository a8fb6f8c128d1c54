/*
 * Keeps the kernel's incremental stream and three parallel vectors (bars, values, averages) in
 * step under one mutex. A single tick goes to the stream first, and the vectors change only once
 * it has been accepted, so a refused tick leaves them as they were. A bulk append grows the value
 * vectors beforehand and cuts them back on failure.
 */
#include "python/native/kernel_stream.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "arrays/history_driver.h"

namespace wvad {

namespace {

// A window of this many values summed afresh takes some microseconds; a
// shorter step takes less than releasing and taking back the lock.
constexpr std::int32_t kLongWindow = 4096;

}  // namespace

KernelStream::KernelStream(std::int32_t sumLength, std::int32_t avgLength)
    : longSteps_(std::max(sumLength, avgLength) >= kLongWindow) {
    // Zero bytes means the lengths are not covered. Any other size is rounded up to whole doubles:
    // 20 bytes give (20 + 7) / 8 = 3.
    const std::uint64_t bytes = arrays::StreamStateBytes(sumLength, avgLength);
    if (bytes == 0)
        throw std::invalid_argument("lengths outside " + std::to_string(arrays::kMinLength) + " ... " +
                                    std::to_string(arrays::kMaxLength));
    // Doubles, so the memory is aligned for one.
    state_ = std::make_unique<double[]>((bytes + sizeof(double) - 1) / sizeof(double));
    // The stream works in memory owned by state_, which is declared before stream_ and so is
    // destroyed after it.
    if (!stream_.Start(sumLength, avgLength, state_.get())) throw std::invalid_argument("the kernel's stream refused to start");
}

arrays::Values KernelStream::Append(const arrays::Bar& bar) {
    const std::lock_guard lock(mutex_);
    if (!stream_.Append(bar)) throw std::length_error("more than 2147483647 bars");
    const arrays::Values values = stream_.Forming();
    bars_.push_back({bar.open, bar.high, bar.low, bar.close, bar.volume});
    wvad_.push_back(values.wvad);
    wvadAvg_.push_back(values.wvadAvg);
    return values;
}

arrays::Values KernelStream::Rewrite(const arrays::Bar& bar) {
    const std::lock_guard lock(mutex_);
    if (!stream_.Rewrite(bar)) throw std::out_of_range("no bar to rewrite");
    const arrays::Values values = stream_.Forming();
    // A rewrite without bars has already thrown, so back() is not reached on an empty vector.
    bars_.back() = {bar.open, bar.high, bar.low, bar.close, bar.volume};
    wvad_.back() = values.wvad;
    wvadAvg_.back() = values.wvadAvg;
    return values;
}

void KernelStream::AppendAll(const double* rows, std::int64_t count) {
    const std::lock_guard lock(mutex_);
    // One tick per bar; bar 2 is read from rows + 10. The const_cast only fits the void* context,
    // which the callback reads through a const pointer.
    const arrays::TickSource ticks{count, [](void*, std::int64_t) { return std::int32_t{1}; },
                                   [](void* context, std::int64_t bar, std::int32_t) {
                                       const double* row = static_cast<const double*>(context) + 5 * bar;
                                       return arrays::Bar{row[0], row[1], row[2], row[3], row[4]};
                                   },
                                   const_cast<double*>(rows)};
    const std::size_t at = wvad_.size();
    // The driver writes straight into the new tail: with 3 values held and a count of 2 it fills
    // indexes 3 and 4. A negative result cuts both vectors back to 3, with bars_ still untouched.
    wvad_.resize(at + static_cast<std::size_t>(count));
    wvadAvg_.resize(at + static_cast<std::size_t>(count));
    std::int64_t updates = 0;
    if (arrays::DriveTicks(ticks, stream_, wvad_.data() + at, wvadAvg_.data() + at, updates) < 0) {
        wvad_.resize(at);
        wvadAvg_.resize(at);
        throw std::length_error("more than 2147483647 bars");
    }
    bars_.reserve(bars_.size() + static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i, rows += 5) bars_.push_back({rows[0], rows[1], rows[2], rows[3], rows[4]});
}

std::vector<std::array<double, 5>> KernelStream::Bars() const {
    const std::lock_guard lock(mutex_);
    return bars_;
}

void KernelStream::CopyValues(std::int64_t count, double* wvad, double* wvadAvg) const {
    const std::lock_guard lock(mutex_);
    // A count of 10 with 4 bars copies 4, a negative one nothing; the rest of the caller's buffers
    // is left alone.
    const auto n = static_cast<std::ptrdiff_t>(std::clamp<std::int64_t>(count, 0, static_cast<std::int64_t>(wvad_.size())));
    std::copy(wvad_.begin(), wvad_.begin() + n, wvad);
    std::copy(wvadAvg_.begin(), wvadAvg_.begin() + n, wvadAvg);
}

std::int64_t KernelStream::BarCount() const {
    const std::lock_guard lock(mutex_);
    return stream_.BarCount();
}

std::int32_t KernelStream::MaxLookback() const {
    const std::lock_guard lock(mutex_);
    return stream_.MaxLookback();
}

}  // namespace wvad
