/*
 * Turns a month's name into its number by looking it up in a fixed table of small-letter UTF-8
 * spellings. MonthOfName first folds the word's capitals into a small stack buffer, then compares
 * the whole word with the entries in turn. Only an exact spelling matches, so a cut-off word that
 * is not itself in the table gives 0.
 */
#include "program/input/month_names.h"

#include <cstddef>
#include <utility>

namespace wvad {

namespace {

// Small letters, accented as UTF-8 writes them; plain spellings too, as
// files written without accents have them.
constexpr std::pair<std::string_view, unsigned> kMonths[] = {
    {"january", 1},  {"jan", 1},       {"januar", 1},      {"j\xC3\xA4n", 1},  // jän
    {"j\xC3\xA4nner", 1},  // jänner
    {"janvier", 1},  {"janv", 1},      {"enero", 1},       {"ene", 1},         {"janeiro", 1},
    {"gennaio", 1},  {"gen", 1},
    {"february", 2}, {"feb", 2},       {"februar", 2},     {"f\xC3\xA9vrier", 2},  // février
    {"f\xC3\xA9vr", 2}, {"f\xC3\xA9v", 2},  // févr, fév
    {"fevrier", 2},  {"fevr", 2},      {"febrero", 2},     {"fevereiro", 2},   {"fev", 2},
    {"febbraio", 2},
    {"march", 3},    {"mar", 3},       {"m\xC3\xA4rz", 3},  {"m\xC3\xA4r", 3},  // märz, mär
    {"maerz", 3},    {"mrz", 3},       {"mars", 3},        {"marzo", 3},       {"mar\xC3\xA7o", 3},  // março
    {"marco", 3},
    {"april", 4},    {"apr", 4},       {"avril", 4},       {"avr", 4},         {"abril", 4},
    {"abr", 4},      {"aprile", 4},
    {"may", 5},      {"mai", 5},       {"mayo", 5},        {"maio", 5},        {"maggio", 5},
    {"mag", 5},
    {"june", 6},     {"jun", 6},       {"juni", 6},        {"juin", 6},        {"junio", 6},
    {"junho", 6},    {"giugno", 6},    {"giu", 6},
    {"july", 7},     {"jul", 7},       {"juli", 7},        {"juillet", 7},     {"juil", 7},
    {"julio", 7},    {"julho", 7},     {"luglio", 7},      {"lug", 7},
    {"august", 8},   {"aug", 8},       {"ao\xC3\xBBt", 8},  {"ao\xC3\xBB", 8},  // août, aoû
    {"aout", 8},     {"agosto", 8},    {"ago", 8},
    {"september", 9}, {"sep", 9},      {"sept", 9},        {"septembre", 9},   {"septiembre", 9},
    {"setiembre", 9}, {"set", 9},      {"setembro", 9},    {"settembre", 9},
    {"october", 10}, {"oct", 10},      {"oktober", 10},    {"okt", 10},        {"octobre", 10},
    {"octubre", 10}, {"outubro", 10},  {"out", 10},        {"ottobre", 10},    {"ott", 10},
    {"november", 11}, {"nov", 11},     {"novembre", 11},   {"noviembre", 11},  {"novembro", 11},
    {"december", 12}, {"dec", 12},     {"dezember", 12},   {"dez", 12},        {"d\xC3\xA9" "cembre", 12},  // décembre
    {"d\xC3\xA9" "c", 12},  // déc
    {"decembre", 12}, {"diciembre", 12}, {"dic", 12},      {"dezembro", 12},   {"dicembre", 12},
};

// Counted in bytes, not letters, so an accented letter takes two. The longest spelling listed,
// "septiembre", has 10. An entry longer than this limit could never match, because MonthOfName
// turns such words away first.
constexpr std::size_t kLongestName = 12;

}  // namespace

unsigned MonthOfName(std::string_view word) {
    // The upper bound also keeps the loop below inside its buffer; the lower one is the length of
    // the shortest entries, such as "jan".
    if (word.size() < 3 || word.size() > kLongestName) return 0;
    char lower[kLongestName];
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // The capitals of Latin-1 (À to Þ) after a 0xC3 lead byte.
        const auto byte = static_cast<unsigned char>(c);
        // Small letters lie 0x20 above their capitals: in "DÉC" the bytes C3 89 become C3 A9,
        // which gives "déc" and so 12. 0x97 is left out because it is the multiplication sign, not
        // a letter.
        if (i > 0 && static_cast<unsigned char>(word[i - 1]) == 0xC3 && byte >= 0x80 && byte <= 0x9E && byte != 0x97)
            c = static_cast<char>(byte + 0x20);
        lower[i] = c;
    }
    const std::string_view name(lower, word.size());
    // No entry starts a search for a near match; the first equal spelling decides.
    for (const auto& [known, month] : kMonths)
        if (known == name) return month;
    return 0;
}

}  // namespace wvad
