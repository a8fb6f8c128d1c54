// File names as messages and outputs show them: nothing that moves a
// terminal or turns text around gets through, and nothing else changes.
#include <gtest/gtest.h>

#include <string>

#include "program/input/shown_text.h"

namespace wvad {
namespace {

// Name holds the raw bytes and Shown the expected text, in which each escaped byte becomes \x and
// two lower-case hex digits.
struct NameCase {
    const char* Why;
    std::string Name;
    std::string Shown;
};

TEST(ShownName, EscapesWhatMovesOrReordersAndKeepsTheRest) {
    // Escaping goes by the decoded character but is written byte by byte: U+202E is e2 80 ae and
    // gives three escapes, while U+202F, one higher, is kept. Bytes that are not valid UTF-8 are
    // escaped one at a time, and valid text after them still stands. The limits are tried from
    // both sides: f4 90 80 80 would be U+110000, just past the last code point.
    const NameCase cases[] = {
        {"plain", "bars.csv", "bars.csv"},
        {"other scripts and spaces", "日线 données.csv", "日线 données.csv"},
        {"folders of either system, backslash unescaped", "dir\\sub/a.csv", "dir\\sub/a.csv"},
        {"a terminal's title and a cleared screen", "bad\x1b]0;PWNED\x07\x1b[2J.csv",
         "bad\\x1b]0;PWNED\\x07\\x1b[2J.csv"},
        {"tab, line end, DEL", "a\tb\nc\x7f", "a\\x09b\\x0ac\\x7f"},
        {"C1 controls (U+0080, U+009B)", "\xc2\x80" "c\xc2\x9b", "\\xc2\\x80c\\xc2\\x9b"},
        {"right-to-left override", "x\xe2\x80\xaegpj.exe", "x\\xe2\\x80\\xaegpj.exe"},
        {"embeddings and overrides U+202A-202D", "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad",
         "\\xe2\\x80\\xaa\\xe2\\x80\\xab\\xe2\\x80\\xac\\xe2\\x80\\xad"},
        {"isolates U+2066-2069", "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
         "\\xe2\\x81\\xa6\\xe2\\x81\\xa7\\xe2\\x81\\xa8\\xe2\\x81\\xa9"},
        {"marks U+200E, U+200F, U+061C", "\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c",
         "\\xe2\\x80\\x8e\\xe2\\x80\\x8f\\xd8\\x9c"},
        {"neighbours kept: U+200D, U+2029 is no override, U+202F, U+2065, U+206A",
         "\xe2\x80\x8d\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
         "\xe2\x80\x8d\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
        {"Latin-1 byte", "caf\xe9.csv", "caf\\xe9.csv"},
        {"lone continuation byte", "a\x80" "b", "a\\x80b"},
        {"overlong '/'", "\xc0\xaf", "\\xc0\\xaf"},
        {"overlong U+202E in three bytes is no character", "\xe0\x80\xae", "\\xe0\\x80\\xae"},
        {"UTF-16 surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"cut short at the end", "a\xe2\x80", "a\\xe2\\x80"},
        {"four bytes kept, beyond U+10FFFF not", "\xf0\x9f\x93\x88\xf4\x90\x80\x80",
         "\xf0\x9f\x93\x88\\xf4\\x90\\x80\\x80"},
    };
    // EXPECT lets the remaining rows run after a failure, and Why names the row in words, since
    // the name itself may be unreadable.
    for (const NameCase& c : cases) EXPECT_EQ(ShownName(c.Name), c.Shown) << c.Why;
}

}  // namespace
}  // namespace wvad
