// Text and numbers inside an SVG document.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wvad {

// `text` as XML character data or attribute value: markup characters escaped,
// and every byte sequence that is not UTF-8, or is a character XML does not
// allow (control characters, U+FFFE, U+FFFF), written as U+FFFD.
void AppendXmlText(std::string& out, std::string_view text);
std::string XmlText(std::string_view text);

// Characters a reader sees in `text` as AppendXmlText writes it.
std::size_t CharacterCount(std::string_view text);

// A coordinate to a tenth of a pixel, without a trailing ".0".
void AppendCoordinate(std::string& out, double value);

}  // namespace wvad
