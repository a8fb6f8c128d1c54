// The header names the reader knows by itself, each with the role it means:
// English, Chinese, and the names of data sites' and terminals' exports in
// other languages. A Price-like name (Price, Último, Цена, ...) is the close
// only where no Close-role column exists. A volume name may say what it
// counts (units or money), a time name which of a bar's times it is: the
// rules that choose among candidates read that.
#pragma once

#include <string_view>

#include "program/input/columns.h"

namespace wvad {

struct HeaderName {
    std::string_view Name;  // small letters, as NormalColumnName makes them
    Role Of;
    NameSense Sense = NameSense::Plain;
};

inline constexpr HeaderName kHeaderNames[] = {
    {"datetime", Role::Time},
    {"date/time", Role::Time},
    {"date time", Role::Time},
    {"timestamp", Role::Time},
    {"date", Role::Date},
    {"\xE6\x97\xA5\xE6\x9C\x9F", Role::Date},  // 日期
    {"time", Role::Clock},
    {"\xE6\x97\xB6\xE9\x97\xB4", Role::Clock},  // 时间
    {"open", Role::Open},
    {"\xE5\xBC\x80\xE7\x9B\x98", Role::Open},              // 开盘
    {"\xE5\xBC\x80\xE7\x9B\x98\xE4\xBB\xB7", Role::Open},  // 开盘价
    {"high", Role::High},
    {"\xE6\x9C\x80\xE9\xAB\x98", Role::High},              // 最高
    {"\xE6\x9C\x80\xE9\xAB\x98\xE4\xBB\xB7", Role::High},  // 最高价
    {"low", Role::Low},
    {"\xE6\x9C\x80\xE4\xBD\x8E", Role::Low},              // 最低
    {"\xE6\x9C\x80\xE4\xBD\x8E\xE4\xBB\xB7", Role::Low},  // 最低价
    {"close", Role::Close},
    {"\xE6\x94\xB6\xE7\x9B\x98", Role::Close},              // 收盘
    {"\xE6\x94\xB6\xE7\x9B\x98\xE4\xBB\xB7", Role::Close},  // 收盘价
    {"close/last", Role::Close},  // a data site's download
    {"price", Role::Price},
    {"volume", Role::Volume},
    {"vol", Role::Volume},
    {"vol.", Role::Volume},
    {"\xE6\x88\x90\xE4\xBA\xA4\xE9\x87\x8F", Role::Volume},  // 成交量
    // Data sites' and terminals' names in the languages traders use (small
    // letters, as NormalColumnName makes them).
    {"data", Role::Date},
    {"fecha", Role::Date},
    {"datum", Role::Date},
    {"tarih", Role::Date},
    {"\xD0\xB4\xD0\xB0\xD1\x82\xD0\xB0", Role::Date},  // дата
    {"\xE6\x97\xA5\xE4\xBB\x98\xE3\x81\x91", Role::Date},  // 日付け
    {"\xE6\x97\xA5\xE4\xBB\x98", Role::Date},  // 日付
    {"\xEB\x82\xA0\xEC\xA7\x9C", Role::Date},  // 날짜
    {"\xC3\xBAltimo", Role::Price},  // último
    {"ultimo", Role::Price},
    {"dernier", Role::Price},
    {"\xD1\x86\xD0\xB5\xD0\xBD\xD0\xB0", Role::Price},  // цена
    {"\xC5\x9Fimdi", Role::Price},  // şimdi
    {"abertura", Role::Open},
    {"apertura", Role::Open},
    {"ouv.", Role::Open},
    {"er\xC3\xB6" "ffnung", Role::Open},  // eröffnung
    {"eroeffnung", Role::Open},
    {"otwarcie", Role::Open},
    {"\xD0\xBE\xD1\x82\xD0\xBA\xD1\x80.", Role::Open},  // откр.
    {"a\xC3\xA7\xC4\xB1l\xC4\xB1\xC5\x9F", Role::Open},  // açılış
    {"\xE5\xA7\x8B\xE5\x80\xA4", Role::Open},  // 始値
    {"\xEC\x8B\x9C\xEA\xB0\x80", Role::Open},  // 시가
    {"m\xC3\xA1xima", Role::High},  // máxima
    {"m\xC3\xA1ximo", Role::High},  // máximo
    {"plus haut", Role::High},
    {"massimo", Role::High},
    {"hoch", Role::High},
    {"najwyzszy", Role::High},
    {"najwy\xC5\xBCszy", Role::High},  // najwyższy
    {"\xD0\xBC\xD0\xB0\xD0\xBA\xD1\x81.", Role::High},  // макс.
    {"y\xC3\xBCksek", Role::High},  // yüksek
    {"\xE9\xAB\x98\xE5\x80\xA4", Role::High},  // 高値
    {"\xEA\xB3\xA0\xEA\xB0\x80", Role::High},  // 고가
    {"m\xC3\xADnima", Role::Low},  // mínima
    {"m\xC3\xADnimo", Role::Low},  // mínimo
    {"plus bas", Role::Low},
    {"minimo", Role::Low},
    {"tief", Role::Low},
    {"najnizszy", Role::Low},
    {"najni\xC5\xBCszy", Role::Low},  // najniższy
    {"\xD0\xBC\xD0\xB8\xD0\xBD.", Role::Low},  // мин.
    {"d\xC3\xBC\xC5\x9F\xC3\xBCk", Role::Low},  // düşük
    {"\xE5\xAE\x89\xE5\x80\xA4", Role::Low},  // 安値
    {"\xEC\xA0\x80\xEA\xB0\x80", Role::Low},  // 저가
    {"schluss", Role::Close},
    {"schlusskurs", Role::Close},
    {"zamkniecie", Role::Close},
    {"zamkni\xC4\x99" "cie", Role::Close},  // zamknięcie
    {"\xE7\xB5\x82\xE5\x80\xA4", Role::Close},  // 終値
    {"\xEC\xA2\x85\xEA\xB0\x80", Role::Close},  // 종가
    {"volumen", Role::Volume},
    {"wolumen", Role::Volume},
    {"\xD0\xBE\xD0\xB1\xD1\x8A\xD1\x91\xD0\xBC", Role::Volume},  // объём
    {"\xD0\xBE\xD0\xB1\xD1\x8A\xD0\xB5\xD0\xBC", Role::Volume},  // объем
    {"hac.", Role::Volume},
    {"\xE5\x87\xBA\xE6\x9D\xA5\xE9\xAB\x98", Role::Volume},  // 出来高
    {"\xEA\xB1\xB0\xEB\x9E\x98\xEB\x9F\x89", Role::Volume},  // 거래량
    {"tickvol", Role::TickVolume},
    {"tick volume", Role::TickVolume},
    {"tick_volume", Role::TickVolume},
    {"tickvolume", Role::TickVolume},
    // Names that say what they count, or which time they are. These compare
    // also without their blanks, '_' and '-' ("timeOpen", "time_open").
    {"shares", Role::Volume, NameSense::Units},
    {"st\xC3\xBC" "ck", Role::Volume, NameSense::Units},   // stück
    {"st\xC3\xBC" "cke", Role::Volume, NameSense::Units},  // stücke
    {"stueck", Role::Volume, NameSense::Units},
    {"stuecke", Role::Volume, NameSense::Units},
    {"lots", Role::Volume, NameSense::Units},
    {"contracts", Role::Volume, NameSense::Units},
    {"volumefrom", Role::Volume, NameSense::Units},
    {"qt total", Role::Volume, NameSense::Units},
    {"quantidade", Role::Volume, NameSense::Units},
    {"amount", Role::Volume, NameSense::Turnover},
    {"turnover", Role::Volume, NameSense::Turnover},
    {"umsatz", Role::Volume, NameSense::Turnover},
    {"money", Role::Volume, NameSense::Turnover},
    {"\xE6\x88\x90\xE4\xBA\xA4\xE9\xA2\x9D", Role::Volume, NameSense::Turnover},              // 成交额
    {"\xE6\x88\x90\xE4\xBA\xA4\xE9\x87\x91\xE9\xA2\x9D", Role::Volume, NameSense::Turnover},  // 成交金额
    {"volumeto", Role::Volume, NameSense::Turnover},
    {"quote volume", Role::Volume, NameSense::Turnover},
    {"quote asset volume", Role::Volume, NameSense::Turnover},
    {"vol tot", Role::Volume, NameSense::Turnover},
    {"volume financeiro", Role::Volume, NameSense::Turnover},
    {"open time", Role::Time, NameSense::OpenTime},
    {"time open", Role::Time, NameSense::OpenTime},
    {"close time", Role::Time, NameSense::CloseTime},
    {"time close", Role::Time, NameSense::CloseTime},
    {"high time", Role::Time, NameSense::HighTime},
    {"time high", Role::Time, NameSense::HighTime},
    {"low time", Role::Time, NameSense::LowTime},
    {"time low", Role::Time, NameSense::LowTime},
    {"updated", Role::Time, NameSense::UpdateTime},
    {"last updated", Role::Time, NameSense::UpdateTime},
    {"update time", Role::Time, NameSense::UpdateTime},
    {"updated at", Role::Time, NameSense::UpdateTime},
};

}  // namespace wvad
