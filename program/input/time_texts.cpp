/*
 * Packs times of any length into one string and a vector of end offsets, so that each time runs
 * from the end of the one before it to its own.
 */
#include "program/input/time_texts.h"

#include <utility>

namespace wvad {

TimeTexts::TimeTexts(std::initializer_list<std::string_view> texts) {
    ends_.reserve(texts.size());
    for (const std::string_view text : texts) push_back(text);
}

void TimeTexts::push_back(std::string_view text) {
    text_ += text;
    ends_.push_back(text_.size());
}

void TimeTexts::Append(const TimeTexts& more) {
    const std::size_t offset = text_.size();
    text_ += more.text_;
    const std::size_t had = ends_.size();
    ends_.insert(ends_.end(), more.ends_.begin(), more.ends_.end());
    // The copied ends count from the start of `more`'s text: after 10 bytes already here, an end
    // of 8 becomes 18.
    for (std::size_t i = had; i < ends_.size(); ++i) ends_[i] += offset;
}

void TimeTexts::Reverse() {
    TimeTexts reversed;
    reversed.text_.reserve(text_.size());
    reversed.ends_.reserve(ends_.size());
    for (std::size_t i = size(); i-- > 0;) reversed.push_back((*this)[i]);
    *this = std::move(reversed);
}

void TimeTexts::ShrinkToFit() {
    text_.shrink_to_fit();
    ends_.shrink_to_fit();
}

}  // namespace wvad
