// Where the running program lives, to find the module and the sample that
// are installed beside it.
#pragma once

#include <filesystem>
#include <optional>

std::optional<std::filesystem::path> ExecutableDirectory();
