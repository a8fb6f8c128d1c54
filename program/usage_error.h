// A fault of the person's input or of the environment: one message, exit 2.
#pragma once

#include <stdexcept>

namespace wvad {

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace wvad
