/*
 * Turns the words of three settings into values, or raises a UsageError that lists the words
 * taken; `option` and `name` are joined with nothing between them, so `option` has to end in its
 * own space or "=".
 */
#include "program/input/reader_names.h"

#include "program/input/columns.h"
#include "program/usage_error.h"

namespace wvad {

TextEncoding EncodingNamed(const std::string& name, const std::string& option) {
    const std::string word = NormalColumnName(name);
    if (word == "utf-8" || word == "utf8") return TextEncoding::Utf8;
    if (word == "utf-16" || word == "utf16") return TextEncoding::Utf16;
    if (word == "gbk" || word == "gb2312" || word == "cp936") return TextEncoding::Gbk;
    throw UsageError(option + name + ": give utf-8, utf-16 or gbk");
}

DateOrder DateOrderNamed(const std::string& name, const std::string& option) {
    const std::string word = NormalColumnName(name);
    if (word == "dmy") return DateOrder::DayFirst;
    if (word == "mdy") return DateOrder::MonthFirst;
    if (word == "ymd") return DateOrder::YearFirst;
    throw UsageError(option + name + ": give dmy (day first), mdy (month first) or ymd (two-digit year first)");
}

// Matched as given, without NormalColumnName; past the check `name` is exactly one character, so
// name[0] is the whole of it.
char DecimalNamed(const std::string& name, const std::string& option) {
    if (name != "," && name != ".") throw UsageError(option + name + ": give , (decimal comma) or . (decimal point)");
    return name[0];
}

}  // namespace wvad
