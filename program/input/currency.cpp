#include "program/input/currency.h"

namespace wvad {

namespace {

// Longer first, so that "US$" is not taken for "$".
constexpr std::string_view kSigns[] = {
    "US$", "HK$", "R$", "A$", "C$", "$",
    "\xE2\x82\xAC",  // €
    "\xC2\xA3",      // £
    "\xC2\xA5",      // ¥
    "\xEF\xBF\xA5",  // ￥, as CJK text writes the yen and yuan
    "\xE2\x82\xB9",  // ₹
    "USD", "EUR", "GBP", "JPY", "CNY", "INR",
};

// A space, a no-break space or a narrow no-break space at the front of `text`:
// its length, or 0.
std::size_t SpaceAt(std::string_view text) {
    if (text.starts_with(' ')) return 1;
    if (text.starts_with("\xC2\xA0")) return 2;
    if (text.starts_with("\xE2\x80\xAF")) return 3;
    return 0;
}

std::size_t SpaceBefore(std::string_view text) {
    if (text.ends_with(' ')) return 1;
    if (text.ends_with("\xC2\xA0")) return 2;
    if (text.ends_with("\xE2\x80\xAF")) return 3;
    return 0;
}

}  // namespace

CurrencyText SplitCurrency(std::string_view text) {
    CurrencyText out;
    std::string_view rest = text;
    const bool minus = rest.starts_with('-');
    if (minus) rest.remove_prefix(1);
    for (const std::string_view sign : kSigns) {
        if (rest.starts_with(sign)) {
            rest.remove_prefix(sign.size());
            for (std::size_t n; (n = SpaceAt(rest)) != 0;) rest.remove_prefix(n);
            out.Sign = sign;
            out.Number = rest;
            out.Negative = minus;
            return out;
        }
    }
    for (const std::string_view sign : kSigns) {
        if (text.ends_with(sign)) {
            rest = text.substr(0, text.size() - sign.size());
            for (std::size_t n; (n = SpaceBefore(rest)) != 0;) rest.remove_suffix(n);
            out.Sign = sign;
            out.Number = rest;
            return out;
        }
    }
    out.Number = text;
    return out;
}

NumberResult ParseCurrency(std::string_view text, NumberMarks marks, bool suffixes, double& value,
                           std::string_view& sign) {
    const CurrencyText split = SplitCurrency(text);
    if (split.Sign.empty() || split.Number.empty()) return NumberResult::NotANumber;
    // One sign of the number's own: "-$-1" and "-$+1" are no numbers.
    if (split.Negative && (split.Number.front() == '-' || split.Number.front() == '+')) return NumberResult::NotANumber;
    const NumberResult result = ParseBarNumber(split.Number, marks, suffixes, value);
    if (result == NumberResult::Missing) return NumberResult::NotANumber;  // "$-" or "$null"
    if (result == NumberResult::Ok && split.Negative) value = -value;
    if (result == NumberResult::Ok) sign = split.Sign;
    return result;
}

}  // namespace wvad
