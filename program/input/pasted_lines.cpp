#include "program/input/pasted_lines.h"

#include <algorithm>

namespace wvad {

namespace {

// The inside of `line` when it is one quoted field that holds a tab.
std::optional<std::string_view> PastedInside(std::string_view line) {
    if (line.size() < 2 || line.front() != '"' || line.back() != '"') return std::nullopt;
    const std::string_view inside = line.substr(1, line.size() - 2);
    if (inside.find('\t') == std::string_view::npos) return std::nullopt;
    for (std::size_t i = 0; i < inside.size(); ++i) {
        if (inside[i] != '"') continue;
        if (i + 1 == inside.size() || inside[i + 1] != '"') return std::nullopt;  // a quote that ends the field
        ++i;
    }
    return inside;
}

bool Blank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

}  // namespace

std::optional<std::string> UnwrapPastedLines(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // Cheap refusal for the usual file: its first character is no quote.
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos || text[first] != '"') return std::nullopt;
    std::string out;
    out.reserve(text.size());
    bool any = false;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
        const std::string_view line = text.substr(at, end - at);
        std::size_t next = end;  // after the line's end: LF, CR LF or CR
        if (next < text.size() && text[next] == '\r') ++next;
        if (next < text.size() && text[next] == '\n') ++next;
        if (Blank(line)) {
            out.append(line);
        } else {
            const auto inside = PastedInside(line);
            if (!inside) return std::nullopt;
            any = true;
            for (std::size_t i = 0; i < inside->size(); ++i) {
                out += (*inside)[i];
                if ((*inside)[i] == '"') ++i;
            }
        }
        out.append(text.substr(end, next - end));
        at = next;
    }
    if (!any) return std::nullopt;
    return out;
}

}  // namespace wvad
