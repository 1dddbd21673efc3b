#pragma once
// Where a row lives: data page number and slot number on that page. For an
// overflow row this is the slot holding the pointer (what index entries
// point at), not the slot holding the data.
#include <compare>
#include <cstdint>
#include <string>

namespace tolvane::jet {

struct RowLocation {
    uint32_t page = 0;
    uint16_t row = 0;
    auto operator<=>(const RowLocation&) const = default;
    std::string toString() const { return "row " + std::to_string(row) + " on page " + std::to_string(page); }
};

}  // namespace tolvane::jet
