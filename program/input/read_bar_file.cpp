/*
 * Turns raw bytes into a BarFile by checking, decoding and parsing, in that order. A path or "-"
 * goes through a read that checks as it goes, while bytes already in memory have their head
 * checked first; both then share one decode and parse step.
 */
#include "program/input/read_bar_file.h"

#include <utility>

#include "program/input/checked_read.h"
#include "program/input/file_head.h"
#include "program/input/text_encoding.h"

namespace wvad {

namespace {

BarFile ReadDecoded(std::string bytes, const std::string& name, const ReaderSettings& settings, bool ascii) {
    const Utf8Text text = DecodeBarText(std::move(bytes), settings.Encoding, name, ascii);
    BarFile file = ParseBarCsv(text.Text, name, settings);
    // The encoding goes in front of the parser's own account, which is kept at the end.
    file.HowRead = name + ": " + text.EncodingName + ", " + file.HowRead;
    return file;
}

}  // namespace

BarFile ReadBarBytes(std::string bytes, const std::string& name, const ReaderSettings& settings) {
    CheckHead(bytes, name, settings);
    // False because no full pass has shown these bytes to be ASCII.
    return ReadDecoded(std::move(bytes), name, settings, false);
}

BarFile ReadBarFile(const std::string& input, const std::string& name, const ReaderSettings& settings) {
    // The arrival check saw every byte: an ASCII file needs no second pass for UTF-8.
    bool ascii = false;
    const HeadCheck head = [&](std::string_view bytes, bool whole) {
        return HeadDecided(bytes, whole, name, settings);
    };
    std::string bytes = ReadCheckedBytes(input, name, settings.Encoding, &ascii, settings.Threads, head);
    return ReadDecoded(std::move(bytes), name, settings, ascii);
}

}  // namespace wvad
