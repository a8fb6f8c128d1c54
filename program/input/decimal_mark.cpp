/*
 * Looks through the open, high, low and close of each row until one price shows the decimal mark.
 * DecideDecimalMark takes off the currency sign and hands the number to Weigh, which relies on
 * GroupedByThree to tell thousands from decimals. Comma or Point ends the search at once; Either
 * is only remembered, and is reported if no later price settles it. Without evidence the default
 * marks stay.
 */
#include "program/input/decimal_mark.h"

#include <string_view>
#include <vector>

#include "program/input/currency.h"

namespace wvad {

namespace {

enum class Evidence { None, Comma, Point, Either };

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "1,646" or "1.646.000": one to three digits, then groups of three.
bool GroupedByThree(std::string_view text, char mark) {
    if (!text.empty() && text[0] == '-') text.remove_prefix(1);
    std::size_t run = 0, groups = 0;
    for (const char c : text) {
        if (IsDigit(c)) {
            ++run;
        } else if (c == mark && run >= 1 && (groups == 0 ? run <= 3 : run == 3)) {
            ++groups;
            run = 0;
        } else {
            return false;
        }
    }
    return groups > 0 && run == 3;
}

Evidence Weigh(std::string_view price, bool commaSeparated) {
    const std::size_t comma = price.rfind(','), point = price.rfind('.');
    const bool hasComma = comma != std::string_view::npos, hasPoint = point != std::string_view::npos;
    if (hasComma && hasPoint) return comma > point ? Evidence::Comma : Evidence::Point;
    // With another separator a lone comma is taken as decimal, so "1,234" means 1.234; a lone
    // point agrees with the default and proves nothing.
    if (!commaSeparated) return hasComma ? Evidence::Comma : Evidence::None;
    if (hasComma) return GroupedByThree(price, ',') ? Evidence::None : Evidence::Comma;  // thousands, as ever
    if (!hasPoint) return Evidence::None;
    if (!GroupedByThree(price, '.')) return Evidence::Point;
    // A mark that occurs twice can only group, so "1.646.000" makes the comma decimal. "141.264"
    // has one and fits both readings.
    return price.find('.') != point ? Evidence::Comma : Evidence::Either;
}

// The field stood in quotes: only then can a ',' file's price hold a comma.
bool Quoted(std::string_view field, std::string_view line) {
    const char* const begin = line.data();
    if (field.data() <= begin || field.data() > begin + line.size()) return true;  // unquoted into a copy
    return field.data()[-1] == '"';
}

}  // namespace

DecimalMark DecideDecimalMark(BarLines lines, const FileLayout& layout, char given, const ReaderMessages& messages,
                              int threads) {
    DecimalMark mark;
    if (given != 0) {
        if (given == ',') mark.Marks = {',', '.'};
        return mark;
    }
    const bool commaSeparated = layout.Splitter.Separator() == ',';
    // Without this byte no price can hold a decimal comma, so the default stands and no row is
    // split.
    if (!lines.RestHolds(commaSeparated ? '"' : ',', threads)) return mark;
    FieldSplitter splitter = layout.Splitter;
    std::vector<std::string_view> fields;
    std::string fault;
    std::size_t eitherLine = 0, eitherColumn = 0;
    std::string eitherText;
    while (lines.Next()) {
        // The width check also keeps the layout's column numbers within `fields`.
        if (!splitter.Split(lines.Line(), fields, fault) || fields.size() != layout.Width) continue;
        for (std::size_t k = kOpen; k <= kClose; ++k) {
            const std::string_view price = fields[layout.Value[k]];
            if (commaSeparated && !Quoted(price, lines.Line())) continue;
            const Evidence evidence = Weigh(SplitCurrency(price).Number, commaSeparated);
            if (evidence == Evidence::Either && eitherLine == 0) {
                eitherLine = lines.Number();
                eitherColumn = layout.Value[k];
                // Copied because the view may point into the splitter, whose buffer the next Split
                // can overwrite.
                eitherText = std::string(price);
            }
            if (evidence != Evidence::Comma && evidence != Evidence::Point) continue;
            if (evidence == Evidence::Comma) mark.Marks = {',', '.'};
            mark.DecidingLine = lines.Number();
            mark.DecidingText = std::string(price);
            return mark;
        }
    }
    // Plain prices such as "100" settle nothing, so a single "141.264" among them is enough to get
    // here.
    if (eitherLine != 0) messages.AmbiguousDecimalMark(eitherLine, layout.Labels[eitherColumn], eitherText);
    return mark;
}

}  // namespace wvad
