// The rules that choose one column where several could fill the volume or
// the time, and refuse where no rule is certain: units before a generic
// volume name before turnover; a bar's open time before its other times.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "program/input/header_roles.h"

namespace wvad {

// A column that could fill the role, and what its name says.
struct Candidate {
    std::size_t Column;
    NameSense Sense;
    std::string Currency;  // for a currency's volume
};

struct CandidateChoice {
    std::size_t Column = kNoColumn;  // none: no candidate may fill the role by itself
    NameSense Sense = NameSense::Plain;
    std::vector<PassedOver> Passed;
    // "Volume" beside "Vol.": that one's column, and the other's.
    std::vector<std::pair<std::size_t, std::size_t>> ExactOverOther;
    std::string Fault;   // no rule is certain: the candidates, and the --columns for each
    std::string Remark;  // why a column that looks the part was not taken
};

// Among the header's volume names (derived columns left out); `symbol` is
// the first row's symbol, empty where the file has none.
CandidateChoice ChooseVolume(const std::vector<Candidate>& candidates, const std::vector<std::string_view>& fields,
                             const std::vector<std::string>& normalNames, std::string_view symbol);

// Among the whole times: `generic` those named plainly ("Timestamp"),
// `named` those named for one of the bar's times ("timeOpen", "Close Time");
// `dateColumn` a date (or a time of day alone) that may be the time as
// well, which --columns names as `dateRole` ("date", "time").
CandidateChoice ChooseTime(const std::vector<std::size_t>& generic, const std::vector<Candidate>& named,
                           const std::vector<std::string_view>& fields, std::size_t dateColumn,
                           std::string_view dateRole);

}  // namespace wvad
