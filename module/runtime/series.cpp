#include "module/runtime/series.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "module/runtime/record.h"

namespace {

// Adds the index entry and the list for a new key without leaving one of them
// behind when the other cannot be made: the list and the store's room are
// allocated first, the entry is inserted next, and the final append cannot fail.
std::int16_t AddSeries(CVQBaseData& record, const std::string& key, std::size_t bar, double value) {
    auto& store = record.SeriesStore;
    if (store.size() >= kMaxSeries)
        throw std::length_error("series store full: a record holds at most 32768 series");
    const auto slot = static_cast<std::int16_t>(store.size());

    std::vector<double> list;
    const auto barCount = static_cast<std::size_t>(std::max(RecordBarCount(record), 0));
    list.reserve(std::max(barCount, bar + 1));
    list.assign(bar + 1, value);

    if (store.size() == store.capacity()) store.reserve(store.empty() ? 8 : 2 * store.size());
    record.SeriesIndex.emplace(key, slot);
    store.push_back(std::move(list));
    return slot;
}

}  // namespace

std::string JoinKey(const std::string& prefix, std::string_view suffix) {
    std::string key(prefix.size() + suffix.size(), '\0');
    prefix.copy(key.data(), prefix.size());
    suffix.copy(key.data() + prefix.size(), suffix.size());
    return key;
}

CSeriesVar& BindSeries(CSeriesVar& var, double initial, const std::string& key,
                       CVQBaseData* owner, bool carry) {
    var.value = initial;
    var.owner = owner;
    var.slot = -1;
    if (owner == nullptr || key.empty()) return var;

    const auto bar = static_cast<std::size_t>(EvaluatedBar(*owner));
    const auto found = owner->SeriesIndex.find(key);
    if (found == owner->SeriesIndex.end()) {
        var.slot = AddSeries(*owner, key, bar, var.value);
        return var;
    }
    var.slot = found->second;
    if (var.slot < 0) return var;

    auto& list = owner->SeriesStore[static_cast<std::size_t>(var.slot)];
    if (carry && !list.empty()) var.value = list.back();
    // A bar's first binding appends one value; push_back grows the list as
    // resize would, without resize's general fill.
    if (list.size() == bar)
        list.push_back(var.value);
    else if (list.size() < bar + 1)
        list.resize(bar + 1, var.value);
    list[bar] = var.value;
    return var;
}
