// The offset accessors: each host operation at a given data stream and bar offset.
#include <cstdint>
#include <limits>

#include "module/host/system_funcs.h"
#include "module/runtime/host_object.h"
#include "module/runtime/record.h"

namespace {

// Puts the current bar back however the host call ends.
class BarIndexRestorer {
public:
    BarIndexRestorer(CVQBaseData& record, std::int32_t saved) : record_(record), saved_(saved) {}
    ~BarIndexRestorer() { record_.CurrentBarIndex = saved_; }
    BarIndexRestorer(const BarIndexRestorer&) = delete;
    BarIndexRestorer& operator=(const BarIndexRestorer&) = delete;

private:
    CVQBaseData& record_;
    std::int32_t saved_;
};

// Shifts the record to the requested bar for exactly one host call. A shift
// before the first bar is served from bar 0 and recorded once the host has
// answered; one past the 32-bit range (a huge negative offset) saturates and
// is the host's to refuse.
template <class HostCall>
auto AtOffset(CSysFuncBase& base, std::int32_t dataIndex, std::int32_t barsAgo, HostCall call) {
    CSystemFuncs& host = HostObject(base);
    CVQBaseData& record = *host.GetBaseData();
    const std::int32_t saved = record.CurrentBarIndex;
    record.DataIndex = dataIndex;
    const std::int64_t shifted = std::int64_t{saved} - barsAgo;
    const BarIndexRestorer restore(record, saved);
    if (shifted >= 0) {
        record.CurrentBarIndex = static_cast<std::int32_t>(
            std::min<std::int64_t>(shifted, std::numeric_limits<std::int32_t>::max()));
        return call(host);
    }
    record.CurrentBarIndex = 0;
    const auto result = call(host);
    NoteLookback(record, -shifted);
    return result;
}

}  // namespace

double CSysFuncBase::Close(std::int32_t dataIndex, std::int32_t barsAgo) {
    return AtOffset(*this, dataIndex, barsAgo, [](CSystemFuncs& host) { return host.Close(); });
}

std::int32_t CSysFuncBase::CurrentBar(std::int32_t dataIndex, std::int32_t barsAgo) {
    return AtOffset(*this, dataIndex, barsAgo, [](CSystemFuncs& host) { return host.CurrentBar(); });
}

double CSysFuncBase::High(std::int32_t dataIndex, std::int32_t barsAgo) {
    return AtOffset(*this, dataIndex, barsAgo, [](CSystemFuncs& host) { return host.High(); });
}

double CSysFuncBase::Low(std::int32_t dataIndex, std::int32_t barsAgo) {
    return AtOffset(*this, dataIndex, barsAgo, [](CSystemFuncs& host) { return host.Low(); });
}

double CSysFuncBase::Open(std::int32_t dataIndex, std::int32_t barsAgo) {
    return AtOffset(*this, dataIndex, barsAgo, [](CSystemFuncs& host) { return host.Open(); });
}

double CSysFuncBase::Vol(std::int32_t dataIndex, std::int32_t barsAgo) {
    return AtOffset(*this, dataIndex, barsAgo, [](CSystemFuncs& host) { return host.Vol(); });
}

double CSysFuncBase::PlotNumeric(std::int32_t dataIndex, std::int32_t barsAgo, const std::string& name,
                                 double value, double second, std::int32_t third, std::int32_t fourth) {
    return AtOffset(*this, dataIndex, barsAgo, [&](CSystemFuncs& host) {
        return host.PlotNumeric(name, value, second, third, fourth);
    });
}
