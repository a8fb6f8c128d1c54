// What one header name means by itself: its role and sense from the table
// of names, or from its shape: a currency's volume ("Volume BTC",
// "USDT Volume") or a column derived from a volume or a price ("Volume MA",
// "SMA(20) Close").
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "program/input/columns.h"

namespace wvad {

struct NameMeaning {
    Role Of = Role::Volume;
    NameSense Sense = NameSense::Plain;
    std::string Currency;  // "BTC", for a currency's volume
};

// `field` as the header writes it (the letter case tells a currency code).
std::optional<NameMeaning> MeaningOfName(std::string_view field);

// The currency a symbol such as "BTCUSDT", "BTC/USDT" or "BINANCE:BTC-USDT"
// names first (its base) or last (its quote): Units for the base, Turnover
// for the quote, Currency where the symbol says neither.
NameSense CurrencySide(std::string_view symbol, std::string_view currency);

// A column that names the instrument ("Symbol", "Ticker", "Pair").
bool IsSymbolName(std::string_view normalName);

// "units", "turnover", "close time" and the like, for --verbose and messages.
const char* SenseWord(NameSense sense);

}  // namespace wvad
