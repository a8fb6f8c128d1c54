// Reaching the host object from the formula runtime's base class.
#pragma once

#include "host/system_funcs.h"

// The checked downcast that every formula-runtime member starts with. Called
// on anything but the host's CSystemFuncs it raises std::bad_cast.
inline CSystemFuncs& HostObject(CSysFuncBase& base) { return dynamic_cast<CSystemFuncs&>(base); }
