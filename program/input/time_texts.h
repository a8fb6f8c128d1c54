// Each bar's time as it was written, all in one block of text: a string per
// bar would cost a heap block of its own for most times and more than the
// text itself.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "system/memory/page_prefault.h"

namespace wvad {

class TimeTexts {
public:
    TimeTexts() = default;
    TimeTexts(std::initializer_list<std::string_view> texts);

    void reserve(std::size_t count) { ends_.reserve(count); }
    void push_back(std::string_view text);
    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    std::string_view operator[](std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(text_).substr(begin, ends_[i] - begin);
    }
    std::string_view front() const { return (*this)[0]; }
    std::string_view back() const { return (*this)[size() - 1]; }

    // `more`'s times after these.
    void Append(const TimeTexts& more);
    // Room for `count` times of `bytes` in all.
    void Reserve(std::size_t count, std::size_t bytes) {
        ends_.reserve(count);
        text_.reserve(bytes);
    }
    std::size_t Bytes() const { return text_.size(); }
    // The storage Reserve gave, text then ends, to be made resident at once.
    std::array<MemoryBlock, 2> Storage() {
        return {{{text_.data(), text_.capacity()}, {ends_.data(), ends_.capacity() * sizeof(std::size_t)}}};
    }

    // Last first.
    void Reverse();
    // Gives back the room that growing left unused.
    void ShrinkToFit();

private:
    std::string text_;
    std::vector<std::size_t> ends_;  // where each time's text ends in text_
};

}  // namespace wvad
