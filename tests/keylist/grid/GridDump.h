#pragma once
// The grid as tolvane-cli grid prints it: "<cols> <rows>", then each data
// row's stripped key texts joined by TAB, escaped. Tests compare whole dumps.
#include <string>

#include "keylist/KeyGrid.h"

namespace tolvane::test {

inline std::string dumpGrid(const keylist::KeyGrid& grid) {
    std::string out = std::to_string(grid.ColCount()) + " " + std::to_string(grid.RowCount()) + "\n";
    for (int r = 1; r < grid.RowCount(); ++r) {
        for (int c = 1; c < grid.ColCount(); ++c) {
            if (c > 1) out += '\t';
            for (char ch : grid.GetStrippedCell(c, r).toStdString()) {
                switch (ch) {
                case '\\': out += "\\\\"; break;
                case '\t': out += "\\t"; break;
                case '\r': out += "\\r"; break;
                case '\n': out += "\\n"; break;
                default: out += ch;
                }
            }
        }
        out += '\n';
    }
    return out;
}

}  // namespace tolvane::test
