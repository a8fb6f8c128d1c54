// The bars an output reads, where the evaluation keeps them: the outputs
// never take a copy of a file's bars, whichever record holds them.
#pragma once

#include <cstddef>
#include <iterator>
#include <span>

#include "program/input/bar.h"

namespace wvad {

class BarView {
public:
    virtual std::size_t size() const = 0;
    virtual Bar operator[](std::size_t index) const = 0;

    // Bars [first, first + count) into `out`: a pass over many bars reads
    // them a run at a time rather than one call each.
    virtual void Copy(std::size_t first, std::size_t count, Bar* out) const {
        for (std::size_t i = 0; i < count; ++i) out[i] = (*this)[first + i];
    }

    bool empty() const { return size() == 0; }
    Bar front() const { return (*this)[0]; }
    Bar back() const { return (*this)[size() - 1]; }

    // Bars by value, in order: enough for range-for and the standard algorithms.
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Bar;
        using difference_type = std::ptrdiff_t;
        using reference = Bar;
        using pointer = void;
        Iterator(const BarView& view, std::size_t at) : view_(&view), at_(at) {}
        Bar operator*() const { return (*view_)[at_]; }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++at_;
            return before;
        }
        bool operator==(const Iterator& other) const { return at_ == other.at_; }

    private:
        const BarView* view_;
        std::size_t at_;
    };
    Iterator begin() const { return {*this, 0}; }
    Iterator end() const { return {*this, size()}; }

protected:
    BarView() = default;
    BarView(const BarView&) = default;
    BarView& operator=(const BarView&) = default;
    ~BarView() = default;
};

// `each(bar)` for bars [from, end) of `bars`, in order, read a run at a time.
template <typename Each>
void ForEachBar(const BarView& bars, std::size_t from, std::size_t end, Each each) {
    constexpr std::size_t kRun = 256;
    Bar run[kRun];
    for (std::size_t at = from; at < end; at += kRun) {
        const std::size_t count = end - at < kRun ? end - at : kRun;
        bars.Copy(at, count, run);
        for (std::size_t i = 0; i < count; ++i) each(run[i]);
    }
}

template <typename Each>
void ForEachBar(const BarView& bars, Each each) {
    ForEachBar(bars, 0, bars.size(), each);
}

// Bars the caller holds in memory.
class BarSpanView final : public BarView {
public:
    explicit BarSpanView(std::span<const Bar> bars) : bars_(bars) {}
    std::size_t size() const override { return bars_.size(); }
    Bar operator[](std::size_t index) const override { return bars_[index]; }
    void Copy(std::size_t first, std::size_t count, Bar* out) const override {
        for (std::size_t i = 0; i < count; ++i) out[i] = bars_[first + i];
    }

private:
    std::span<const Bar> bars_;
};

}  // namespace wvad
