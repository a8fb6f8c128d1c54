// A bar as the program reads it and its outputs show it: the time and the
// five values a bar file gives, whatever record a host keeps them in.
#pragma once

#include <cstdint>

namespace wvad {

struct Bar {
    std::int64_t Time = 0;  // Unix seconds
    double Open = 0.0;
    double High = 0.0;
    double Low = 0.0;
    double Close = 0.0;
    double Volume = 0.0;
};

}  // namespace wvad
