// Reaching the host object from the formula runtime's base class.
#pragma once

#include <typeinfo>

#include "module/host/system_funcs.h"

// The checked downcast that every formula-runtime member starts with. Called
// on anything but the host's CSystemFuncs it raises std::bad_cast.
//
// The runtime always runs on a CSystemFuncs itself, so an exact type match is
// tried first: one type_info comparison in place of the general class-graph
// search, which is kept for derived classes and for the failure.
inline CSystemFuncs& HostObject(CSysFuncBase& base) {
    if (typeid(base) == typeid(CSystemFuncs)) return static_cast<CSystemFuncs&>(base);
    return dynamic_cast<CSystemFuncs&>(base);
}
