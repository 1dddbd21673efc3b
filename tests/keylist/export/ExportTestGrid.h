#pragma once
// Fills a key grid the way the import leaves it: header cells, and every
// data cell holding its text followed by the centring suffix.
#include <QString>
#include <vector>

#include "keylist/KeyGrid.h"

namespace tolvane::test {

inline void fillGrid(keylist::KeyGrid& grid, const std::vector<std::vector<QString>>& rows) {
    std::size_t cols = 1;
    for (const auto& r : rows) cols = std::max(cols, r.size());
    grid.SetColCount(0);
    grid.SetRowCount(0);
    grid.SetColCount(static_cast<int>(cols) + 1);
    grid.SetRowCount(static_cast<int>(rows.size()) + 1);
    for (int c = 1; c <= static_cast<int>(cols); ++c) {
        grid.SetCell(c, 0, QString(QChar(u'A' + c - 1)));
        grid.AppendCentringSuffix(c, 0);
    }
    for (int r = 1; r <= static_cast<int>(rows.size()); ++r) {
        grid.SetCell(0, r, QString::number(r));
        grid.AppendCentringSuffix(0, r);
        for (int c = 1; c <= static_cast<int>(cols); ++c) {
            const auto& row = rows[static_cast<std::size_t>(r - 1)];
            grid.SetCell(c, r, static_cast<std::size_t>(c) <= row.size() ? row[static_cast<std::size_t>(c - 1)] : QString());
            grid.AppendCentringSuffix(c, r);
        }
    }
}

}  // namespace tolvane::test
