// The stand-in host runtime library: prices from the record's sources, plots
// and bar check-outs handed to the record's owner.
#include "module/host/contract.h"

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/sysfuncs/host_bar.h"
#include "platform/sysfuncs/host_hooks.h"

using wvad::HostBar;
using wvad::HostHooks;
using wvad::HostHooksOf;

namespace {

// The bar the record names, or the host's error: never a read out of bounds.
const CBarRecord& ServedBar(const CVQBaseData& record) {
    if (record.DataSources == nullptr) throw std::out_of_range("record has no data sources");
    const CSourceList& sources = *record.DataSources;
    if (record.DataIndex < 0 || static_cast<std::size_t>(record.DataIndex) >= sources.size())
        throw std::out_of_range("data index " + std::to_string(record.DataIndex) + " names no source");
    const auto& bars = sources[static_cast<std::size_t>(record.DataIndex)].Bars;
    if (record.CurrentBarIndex < 0 || static_cast<std::size_t>(record.CurrentBarIndex) >= bars.size())
        throw std::out_of_range("bar " + std::to_string(record.CurrentBarIndex) + " is not in the data");
    return bars[static_cast<std::size_t>(record.CurrentBarIndex)];
}

// One field of the served bar, read alone rather than decoding the bar whole.
double ServedField(const CVQBaseData& record, std::size_t offset) {
    double value;
    std::memcpy(&value, ServedBar(record).HostBytes + offset, sizeof value);
    return value;
}

HostHooks* Hooks(void* host) { return static_cast<HostHooks*>(host); }

}  // namespace

CSysFuncBase::~CSysFuncBase() = default;

CSystemFuncs::CSystemFuncs(CVQBaseData* baseData)
    : m_pBaseData(baseData), m_pHost(baseData != nullptr ? HostHooksOf(*baseData) : nullptr) {}

CSystemFuncs::~CSystemFuncs() = default;

CVQBaseData* CSystemFuncs::GetBaseData() { return m_pBaseData; }

void CSystemFuncs::BarCheckout() {
    if (m_pHost != nullptr) Hooks(m_pHost)->BarCheckedOut(m_pBaseData->CurrentBarIndex);
}

double CSystemFuncs::High() { return ServedField(*m_pBaseData, offsetof(HostBar, High)); }
double CSystemFuncs::Low() { return ServedField(*m_pBaseData, offsetof(HostBar, Low)); }
double CSystemFuncs::Open() { return ServedField(*m_pBaseData, offsetof(HostBar, Open)); }
double CSystemFuncs::Close() { return ServedField(*m_pBaseData, offsetof(HostBar, Close)); }
double CSystemFuncs::Vol() { return ServedField(*m_pBaseData, offsetof(HostBar, Volume)); }

std::int32_t CSystemFuncs::CurrentBar() { return m_pBaseData->CurrentBarIndex; }

double CSystemFuncs::PlotNumeric(const std::string& name, double value, double /*second*/,
                                 std::int32_t /*third*/, std::int32_t /*fourth*/) {
    if (m_pHost != nullptr) Hooks(m_pHost)->Plot(m_pBaseData->CurrentBarIndex, name, value);
    return value;
}
