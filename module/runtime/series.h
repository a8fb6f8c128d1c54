// Series variables: per-bar values kept in the record by key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "module/host/base_data.h"
#include "module/runtime/record.h"
#include "module/runtime/values.h"

// A slot is 16 bits wide, so a record holds at most this many series.
inline constexpr std::size_t kMaxSeries = 32768;

// The prefix followed by the suffix; the suffix brings its own "/".
//
// A key that fits the string's own buffer costs no allocation, a longer one a
// single allocation of its exact size. The suffixes are literals, so their
// length is known where the key is made; the body's keys, with the empty
// prefix, are the suffix itself and are made inline.
std::string JoinKey(const std::string& prefix, std::string_view suffix);
inline std::string MakeKey(const std::string& prefix, std::string_view suffix) {
    return prefix.empty() ? std::string(suffix) : JoinKey(prefix, suffix);
}

// Binds `var` to the series `key` of `owner` for the current bar and stores
// the handle's value there. With `carry` set, an existing series starts the
// bar from its latest stored value; otherwise from `initial`.
//
// A new series is added whole or not at all: after an allocation failure or
// a full store (std::length_error) the record is as it was.
CSeriesVar& BindSeries(CSeriesVar& var, double initial, const std::string& key,
                       CVQBaseData* owner, bool carry);

// Reads and stores are the most frequent operations of all, a score of them
// per bar, so they are inline: one indexed access through owner and slot.

inline bool IsBound(const CSeriesVar& var) { return var.owner != nullptr && var.slot >= 0; }

// The value `barsAgo` bars before the current bar; reads before the first
// bar give the first bar's value and are recorded in the look-back fields.
inline double SeriesValue(const CSeriesVar& var, std::int32_t barsAgo) {
    if (!IsBound(var) || barsAgo < 0) return INVALID_VALUE;
    CVQBaseData& record = *var.owner;
    const auto& list = record.SeriesStore[static_cast<std::size_t>(var.slot)];
    const std::int64_t at = std::int64_t{EvaluatedBar(record)} - barsAgo;
    if (at >= 0) return list[static_cast<std::size_t>(at)];
    NoteLookback(record, -at);
    return list[0];
}

// Stores `value` as the current bar's value and returns it.
inline double SetSeriesValue(CSeriesVar& var, double value) {
    var.value = value;
    if (IsBound(var))
        var.owner->SeriesStore[static_cast<std::size_t>(var.slot)]
                              [static_cast<std::size_t>(EvaluatedBar(*var.owner))] = value;
    return value;
}
