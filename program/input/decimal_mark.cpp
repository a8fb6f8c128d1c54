#include "program/input/decimal_mark.h"

#include <string_view>
#include <vector>

namespace wvad {

DecimalMark DecideDecimalMark(BarLines lines, const FileLayout& layout) {
    DecimalMark mark;
    if (layout.Splitter.Separator() == ',' || !lines.RestHolds(',')) return mark;
    FieldSplitter splitter = layout.Splitter;
    std::vector<std::string_view> fields;
    std::string fault;
    while (lines.Next()) {
        if (!splitter.Split(lines.Line(), fields, fault) || fields.size() != layout.Width) continue;
        for (std::size_t k = kOpen; k <= kClose; ++k) {
            const std::string_view price = fields[layout.Value[k]];
            if (price.find(',') != std::string_view::npos) {
                mark.Marks = {',', '.'};
                mark.CommaLine = lines.Number();
                mark.CommaText = std::string(price);
                return mark;
            }
        }
    }
    return mark;
}

}  // namespace wvad
