// The host runtime class, as the host's SysFuncs library exports it.
//
// CSystemFuncs is implemented by the host's library and imported by the
// module. Its base CSysFuncBase mixes both sides: the destructor (and with it
// the run-time type information) is the host's, while the offset accessors and
// series functions are the module's own formula runtime. So only the host's
// members carry SYSFUNCS_API; the module's are plain members.
#pragma once

#include <cstdint>
#include <string>

#include "module/host/base_data.h"

#if defined(_WIN32)
#  if defined(SYSFUNCS_BUILDING)
#    define SYSFUNCS_API __declspec(dllexport)
#  else
#    define SYSFUNCS_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define SYSFUNCS_API __attribute__((visibility("default")))
#else
#  define SYSFUNCS_API
#endif

class CSystemFuncs;

class CSysFuncBase {
public:
    SYSFUNCS_API virtual ~CSysFuncBase();

    // Offset accessors: point the record at data stream `dataIndex`, `barsAgo`
    // bars before the current one, make the one host call, and put the bar back.
    double Close(std::int32_t dataIndex, std::int32_t barsAgo);
    std::int32_t CurrentBar(std::int32_t dataIndex, std::int32_t barsAgo);
    double High(std::int32_t dataIndex, std::int32_t barsAgo);
    double Low(std::int32_t dataIndex, std::int32_t barsAgo);
    double Open(std::int32_t dataIndex, std::int32_t barsAgo);
    double PlotNumeric(std::int32_t dataIndex, std::int32_t barsAgo, const std::string& name,
                       double value, double second, std::int32_t third, std::int32_t fourth);
    double Vol(std::int32_t dataIndex, std::int32_t barsAgo);

    // Series functions. `prefix` is the caller's key prefix followed by the
    // call-site suffix; all state lives in series under it.
    double SumFC(const std::string& prefix, CSeriesVar input, double length);
    double AverageFC(const std::string& prefix, CSeriesVar input, double length);

protected:
    CSysFuncBase() = default;
    CSysFuncBase(const CSysFuncBase&) = default;
    CSysFuncBase& operator=(const CSysFuncBase&) = default;
};

// 24 bytes: the virtual-table pointer, then the host's two words. The virtual
// table starts with the destructor, so GetBaseData is its second entry with
// the Microsoft ABI.
class SYSFUNCS_API CSystemFuncs : public CSysFuncBase {
public:
    explicit CSystemFuncs(CVQBaseData* baseData);
    ~CSystemFuncs() override;
    CSystemFuncs(const CSystemFuncs&) = delete;
    CSystemFuncs& operator=(const CSystemFuncs&) = delete;

    virtual CVQBaseData* GetBaseData();
    virtual void BarCheckout();

    // Each acts on the bar that CurrentBarIndex names, in the data stream that
    // DataIndex names, as the record holds them during the call.
    double High();
    double Low();
    double Open();
    double Close();
    double Vol();
    std::int32_t CurrentBar();
    double PlotNumeric(const std::string& name, double value, double second,
                       std::int32_t third, std::int32_t fourth);

private:
    CVQBaseData* m_pBaseData;
    void* m_pHost;
};

static_assert(sizeof(CSystemFuncs) == 24, "the host's class is 24 bytes");
