// Doubles as the shortest text that reads back to the same double.
#pragma once

#include <charconv>
#include <string>
#include <system_error>

inline void AppendShortest(std::string& out, double value) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    if (error == std::errc()) out.append(text, end);
}
