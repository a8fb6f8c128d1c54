// Which column of one header (or of a file without one) plays which role:
// the header's own names, as --columns overrides them, or --columns'
// positions.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "program/input/columns.h"

namespace wvad {

inline constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);
using RoleColumns = std::array<std::size_t, static_cast<std::size_t>(Role::kCount)>;

inline constexpr std::size_t kRoles = static_cast<std::size_t>(Role::kCount);

// A column a rule passed over for a role, and what its name says.
struct PassedOver {
    std::size_t Column;
    NameSense Sense;
};

struct HeaderMapping {
    RoleColumns Column;               // kNoColumn where a role has none
    int Recognised = 0;               // columns that play a role
    std::string Missing;              // " Volume" and the like: what the line lacks
    std::string Suggestion;           // "volume=NAME" and the like: --columns for what it lacks
    bool NamedColumnMissing = false;  // Missing is a column named by --columns
    std::string Fault;                // a fault that another line would not mend
    // Two columns of one role where one is the role's own name ("Volume"
    // beside "Vol."): that one's column, and the other's.
    std::vector<std::pair<std::size_t, std::size_t>> ExactOverOther;
    // Where a rule chose among candidates: what the column taken is (units,
    // the open time), and the columns passed over, for each role.
    std::array<NameSense, kRoles> Chosen{};
    std::array<std::vector<PassedOver>, kRoles> Passed;
    std::string Remark;  // what the header holds that is not the role missing ("Amount" is turnover)
};

// A header line's fields, with the roles that `choices` name by name first;
// `firstRow`, the line below it, tells a symbol ("BTCUSDT") where currencies'
// volumes need one.
HeaderMapping MapHeaderNames(const std::vector<std::string_view>& fields, const std::vector<ColumnChoice>& choices,
                             const std::vector<std::string_view>& firstRow = {});

// "--columns volume=Stuecke", quoted for a shell where the name needs it:
// the option that names `field` for `role` ("volume", "time").
std::string ColumnsOptionFor(std::string_view role, std::string_view field);
// `option` quoted for a shell where it holds a blank or a character a shell reads.
std::string ShellWord(const std::string& option);

// --columns by position, for lines of `width` fields; Fault says what is amiss.
HeaderMapping MapPositions(const std::vector<ColumnChoice>& choices, std::size_t width);

}  // namespace wvad
