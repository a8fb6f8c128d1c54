// The stand-in host runtime library: prices from the record's sources, plots
// and bar check-outs handed to the record's owner.
#include "host/system_funcs.h"

#include <stdexcept>

#include "sysfuncs/host_bar.h"
#include "sysfuncs/host_hooks.h"

namespace {

// The bar the record names, or the host's error: never a read out of bounds.
HostBar ServedBar(const CVQBaseData& record) {
    if (record.DataSources == nullptr) throw std::out_of_range("record has no data sources");
    const CSourceList& sources = *record.DataSources;
    // The sign is tested before the cast, which would turn -1 into a huge unsigned number and lose
    // it from the message's meaning. The bar index below is tested the same way.
    if (record.DataIndex < 0 || static_cast<std::size_t>(record.DataIndex) >= sources.size())
        throw std::out_of_range("data index " + std::to_string(record.DataIndex) + " names no source");
    const auto& bars = sources[static_cast<std::size_t>(record.DataIndex)].Bars;
    if (record.CurrentBarIndex < 0 || static_cast<std::size_t>(record.CurrentBarIndex) >= bars.size())
        throw std::out_of_range("bar " + std::to_string(record.CurrentBarIndex) + " is not in the data");
    return DecodeBar(bars[static_cast<std::size_t>(record.CurrentBarIndex)]);
}

// The cast is unchecked, so the pointer must be the one HostHooksOf gave the constructor.
HostHooks* Hooks(void* host) { return static_cast<HostHooks*>(host); }

}  // namespace

CSysFuncBase::~CSysFuncBase() = default;

// A null record is accepted and leaves the host pointer null as well, which turns BarCheckout into
// a no-op. The price functions and CurrentBar read through the record and need a real one.
CSystemFuncs::CSystemFuncs(CVQBaseData* baseData)
    : m_pBaseData(baseData), m_pHost(baseData != nullptr ? HostHooksOf(*baseData) : nullptr) {}

CSystemFuncs::~CSystemFuncs() = default;

CVQBaseData* CSystemFuncs::GetBaseData() { return m_pBaseData; }

void CSystemFuncs::BarCheckout() {
    if (m_pHost != nullptr) Hooks(m_pHost)->BarCheckedOut(m_pBaseData->CurrentBarIndex);
}

// Each price call looks the bar up again, so it follows the record's current index and throws
// std::out_of_range when that names no bar.
double CSystemFuncs::High() { return ServedBar(*m_pBaseData).High; }
double CSystemFuncs::Low() { return ServedBar(*m_pBaseData).Low; }
double CSystemFuncs::Open() { return ServedBar(*m_pBaseData).Open; }
double CSystemFuncs::Close() { return ServedBar(*m_pBaseData).Close; }
double CSystemFuncs::Vol() { return ServedBar(*m_pBaseData).Volume; }

std::int32_t CSystemFuncs::CurrentBar() { return m_pBaseData->CurrentBarIndex; }

// The value comes back unchanged whether or not a host is there to record it, and the last three
// arguments have no effect.
double CSystemFuncs::PlotNumeric(const std::string& name, double value, double /*second*/,
                                 std::int32_t /*third*/, std::int32_t /*fourth*/) {
    if (m_pHost != nullptr) Hooks(m_pHost)->Plot(m_pBaseData->CurrentBarIndex, name, value);
    return value;
}
