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

// Bars the caller holds in memory.
class BarSpanView final : public BarView {
public:
    explicit BarSpanView(std::span<const Bar> bars) : bars_(bars) {}
    std::size_t size() const override { return bars_.size(); }
    Bar operator[](std::size_t index) const override { return bars_[index]; }

private:
    std::span<const Bar> bars_;
};

}  // namespace wvad
