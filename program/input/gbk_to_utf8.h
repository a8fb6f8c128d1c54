// The module names its plots in GBK; people read UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wvad {

// Nothing when `gbk` is not valid GBK or the conversion is not available.
std::optional<std::string> GbkToUtf8(std::string_view gbk);

// GbkToUtf8, or else the bytes with every non-ASCII byte as \xNN: never fails.
std::string PlotNameForPeople(std::string_view gbk);

}  // namespace wvad
