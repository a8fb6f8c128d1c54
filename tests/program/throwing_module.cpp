// A module whose Execute throws, for the program's handling of a module
// fault: a std::exception, or (THROW_NON_STANDARD) a plain int.
#include <stdexcept>

#include "module/host/contract.h"

extern "C" WVAD_EXPORT void Execute(CVQBaseData*) {
#if defined(THROW_NON_STANDARD)
    throw 42;
#else
    throw std::runtime_error("the module's own fault");
#endif
}
