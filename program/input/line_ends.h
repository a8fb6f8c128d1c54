// A text's line ends, when it mixes them: LF, CR LF and a CR alone are each
// the end of a line wherever they stand, as a person reading the file sees
// it, so a file put together from a Windows, a Unix and an old Mac export
// is read as lines rather than refused at the first end of another kind.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wvad {

struct LineEndKind {
    std::size_t FirstLine = 0;  // the first line ending so
    std::string_view Name;      // "CR LF", "LF" or "a CR alone"
};

struct MixedLineEnds {
    std::string Text;                // every line end made LF, the lines as they were
    std::vector<LineEndKind> Kinds;  // in the order they first appear
};

// Nothing when the text keeps to one kind of line end (or has none).
// `threads`: how many threads a large text may be looked over on.
std::optional<MixedLineEnds> UnmixLineEnds(std::string_view text, int threads = 1);

}  // namespace wvad
