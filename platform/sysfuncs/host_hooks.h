// How the host runtime library reaches the record's owner: a pointer to its
// hooks in the first bytes of the record, which are the host's own.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "module/host/contract.h"

namespace wvad {

class HostHooks {
public:
    // One value per plot name per bar; a later plot of the bar replaces it.
    virtual void Plot(std::int32_t bar, const std::string& name, double value) = 0;
    virtual void BarCheckedOut(std::int32_t bar) = 0;

protected:
    HostHooks() = default;
    HostHooks(const HostHooks&) = default;
    HostHooks& operator=(const HostHooks&) = default;
    ~HostHooks() = default;
};

static_assert(sizeof(HostHooks*) <= sizeof(CVQBaseData::HostArea));

inline void AttachHostHooks(CVQBaseData& record, HostHooks* hooks) {
    std::memcpy(record.HostArea, &hooks, sizeof hooks);
}

inline HostHooks* HostHooksOf(const CVQBaseData& record) {
    HostHooks* hooks = nullptr;
    std::memcpy(&hooks, record.HostArea, sizeof hooks);
    return hooks;
}

}  // namespace wvad
