#include "program/input/read_bar_file.h"

#include <utility>

#include "program/input/checked_read.h"
#include "program/input/text_encoding.h"

namespace wvad {

BarFile ReadBarBytes(std::string bytes, const std::string& name, const ReaderSettings& settings) {
    const Utf8Text text = DecodeBarText(std::move(bytes), settings.Encoding, name);
    BarFile file = ParseBarCsv(text.Text, name, settings);
    file.HowRead = name + ": " + text.EncodingName + ", " + file.HowRead;
    return file;
}

BarFile ReadBarFile(const std::string& input, const std::string& name, const ReaderSettings& settings) {
    return ReadBarBytes(ReadCheckedBytes(input, name, settings.Encoding), name, settings);
}

}  // namespace wvad
