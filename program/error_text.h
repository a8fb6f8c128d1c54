// The text of an errno value, safe to call from any thread (strerror is not).
#pragma once

#include <string>

namespace wvad {

std::string ErrorText(int errorNumber);

}  // namespace wvad
