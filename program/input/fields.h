// The fields of one line of a bar file: its separator, quotes, and the
// bytes a text file never holds.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wvad {

// The separator a header (or first row) uses most: ',', ';' or tab; ','
// when none.
char ChooseSeparator(std::string_view line);

// Offset of the first control byte other than tab; npos if none.
std::size_t FirstControlByte(std::string_view line);

class FieldSplitter {
public:
    explicit FieldSplitter(char separator = ',');

    char Separator() const { return separator_; }

    // Fills `fields` with views into `line` (or into this splitter, for a
    // quoted field with "" inside, until the next call). Blanks around a
    // field are dropped. On a fault, `fault` says what and where in the line.
    bool Split(std::string_view line, std::vector<std::string_view>& fields, std::string& fault);

private:
    enum : std::uint8_t { kText, kSeparator, kControl };
    char separator_;
    std::array<std::uint8_t, 256> kind_{};
    std::string unquoted_;
};

}  // namespace wvad
