/*
 * Reads from a column's name which role it has and in what sense, such as units, turnover or
 * derived. MeaningOfName goes from the strictest test to the loosest: the whole normalised name,
 * the name without separators, then its single words. A volume named with a currency keeps that
 * code, which CurrencySide can set against a symbol to tell units from turnover. Nothing is stored
 * between calls.
 */
#include "program/input/name_meaning.h"

#include <algorithm>
#include <vector>

#include "program/input/header_names.h"

namespace wvad {

namespace {

// Words that mark a column computed from others: moving averages, means and
// the indicators charts draw from volume.
constexpr std::string_view kDerivedWords[] = {"ma",   "sma",  "ema",  "wma",     "hma",  "vwma",   "smma", "rma",
                                              "dema", "tema", "avg",  "average", "mean", "moving", "obv",  "vwap",
                                              "cvd",  "mfi",  "cmf",  "adl",     "rsi",  "macd",   "roc",  "osc"};
constexpr std::string_view kSymbolNames[] = {"symbol", "ticker", "pair", "instrument", "market"};

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The name without blanks, '_' and '-'.
std::string Compact(std::string_view name) {
    std::string out;
    for (const char c : name)
        if (c != ' ' && c != '_' && c != '-' && c != '\t') out += c;
    return out;
}

// ASCII words as written: split at anything else, between letters and
// digits, and where a small letter meets a capital ("volumeBTC").
std::vector<std::string> Words(std::string_view name) {
    std::vector<std::string> words;
    std::string word;
    char previous = 0;
    for (const char c : name) {
        const bool letter = IsUpper(c) || IsLower(c), digit = IsDigit(c);
        // "EMA20Volume" splits into EMA, 20 and Volume, but "BTCVolume" stays one word, as no
        // small letter stands before its V. Bytes outside ASCII split a word too.
        const bool split = !word.empty() && (!(letter || digit) || (digit != IsDigit(previous)) ||
                                             (IsUpper(c) && IsLower(previous)));
        // A moved-from string has no promised content, so it is cleared before the next word is
        // built.
        if (split) words.push_back(std::move(word)), word.clear();
        if (letter || digit) word += c;
        previous = c;
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (IsUpper(c)) c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool IsVolumeWord(std::string_view lower) { return lower == "volume" || lower == "vol"; }

// A currency code as exchanges write it: two to six capitals.
bool IsCurrencyCode(std::string_view word) {
    // "VOL" and "VOLUME" pass this test as well, which is why MeaningOfName checks the volume word
    // against it too.
    return word.size() >= 2 && word.size() <= 6 && std::all_of(word.begin(), word.end(), IsUpper);
}

// "price" counts as the close here, so a derived column such as "avg price" is passed over for the
// close.
std::optional<Role> PriceRoleOf(std::string_view lower) {
    if (lower == "open") return Role::Open;
    if (lower == "high") return Role::High;
    if (lower == "low") return Role::Low;
    if (lower == "close" || lower == "price") return Role::Close;
    return std::nullopt;
}

}  // namespace

std::optional<NameMeaning> MeaningOfName(std::string_view field) {
    const std::string normal = NormalColumnName(field);
    for (const HeaderName& known : kHeaderNames)
        if (known.Name == normal) return NameMeaning{known.Of, known.Sense, {}};
    const std::string compact = Compact(normal);
    // Only names with a sense of their own may match with separators ignored; a Plain name has to
    // match in full above.
    for (const HeaderName& known : kHeaderNames)
        if (known.Sense != NameSense::Plain && Compact(known.Name) == compact)
            return NameMeaning{known.Of, known.Sense, {}};

    // The words come from the field as written, because the currency test below depends on their
    // capitals.
    const std::vector<std::string> words = Words(field);
    std::vector<std::string> lower;
    for (const std::string& word : words) lower.push_back(Lower(word));
    const bool derived = std::any_of(lower.begin(), lower.end(), [](const std::string& word) {
        return std::find(std::begin(kDerivedWords), std::end(kDerivedWords), word) != std::end(kDerivedWords);
    });
    if (derived) {
        // The first word that names a volume or a price decides the role. A derived name without
        // one has no meaning here, and is not tried as a currency's volume.
        for (const std::string& word : lower) {
            if (IsVolumeWord(word)) return NameMeaning{Role::Volume, NameSense::Derived, {}};
            if (const auto role = PriceRoleOf(word)) return NameMeaning{*role, NameSense::Derived, {}};
        }
        return std::nullopt;
    }
    // A code in capitals beside "Volume" or "volume"; in a name all in
    // capitals ("VOLUME DELTA") the capitals say nothing.
    if (words.size() == 2) {
        // Tries both orders, "Volume BTC" and "BTC Volume". "VOLUME USDT" is refused because its
        // volume word is in capitals too.
        for (std::size_t v = 0; v < 2; ++v)
            if (IsVolumeWord(lower[v]) && !IsCurrencyCode(words[v]) && IsCurrencyCode(words[1 - v]))
                return NameMeaning{Role::Volume, NameSense::Currency, words[1 - v]};
    }
    return std::nullopt;
}

// Expects `currency` in capitals. "SPOT:btc-usdt" becomes BTCUSDT, for which BTC gives Units, USDT
// gives Turnover and ETH stays Currency.
NameSense CurrencySide(std::string_view symbol, std::string_view currency) {
    std::string pair;
    const std::size_t colon = symbol.rfind(':');
    if (colon != std::string_view::npos) symbol.remove_prefix(colon + 1);
    for (const char c : symbol) {
        if (IsLower(c)) pair += static_cast<char>(c - 'a' + 'A');
        else if (IsUpper(c) || IsDigit(c)) pair += c;
    }
    // The pair must have room for a second currency, so an empty symbol, or one that is just the
    // code, settles nothing.
    if (pair.size() <= currency.size()) return NameSense::Currency;
    const bool first = pair.starts_with(currency), last = pair.ends_with(currency);
    // Equal means the code stands at both ends or at neither, and the side cannot be told.
    if (first == last) return NameSense::Currency;
    return first ? NameSense::Units : NameSense::Turnover;
}

// Compares exactly, so the caller has to pass a name already normalised.
bool IsSymbolName(std::string_view normalName) {
    return std::find(std::begin(kSymbolNames), std::end(kSymbolNames), normalName) != std::end(kSymbolNames);
}

const char* SenseWord(NameSense sense) {
    switch (sense) {
        case NameSense::Plain: return "generic";
        case NameSense::Units: return "units";
        case NameSense::Turnover: return "turnover";
        case NameSense::Currency: return "a currency's volume";
        case NameSense::OpenTime: return "open time";
        case NameSense::CloseTime: return "close time";
        case NameSense::HighTime: return "high's time";
        case NameSense::LowTime: return "low's time";
        case NameSense::UpdateTime: return "update time";
        case NameSense::Derived: return "derived";
    }
    // Reached only by a value that has no case above.
    return "?";
}

}  // namespace wvad
