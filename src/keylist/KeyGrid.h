#pragma once
// The key grid: a rectangle of text cells. Column 0 and row 0 are header
// cells; data rows are 1..RowCount()-1 and key columns 1..ColCount()-1.
// Consumers read it only through the counts, GetStrippedCell and the row text.
//
// Storage note: the import writes every cell as its text followed by the
// centring suffix. The suffix is stored as a per-cell flag, not as 22 more
// characters in every cell; Cell() puts it back.
#include <QString>
#include <QStringView>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::keylist {

inline constexpr char16_t kCentringSuffixText[] = u"<P align=\"center\"></P>";
inline const QString& centringSuffix() {
    static const QString s = QString::fromUtf16(kCentringSuffixText);
    return s;
}

// The markup removal of GetStrippedCell, on any text.
QString stripMarkup(QStringView text);

class KeyGrid {
public:
    KeyGrid();  // the start-up size: 7 columns, 2 rows, every cell empty

    int ColCount() const { return cols_; }
    int RowCount() const { return rows_; }
    // Keeps the cells inside the new size; cells that come back into range start empty.
    void SetColCount(int cols);
    void SetRowCount(int rows);

    // The stored text of a cell, markup included.
    QString Cell(int col, int row) const;
    void SetCell(int col, int row, QStringView text);
    // Appends the centring suffix to the stored text of a cell.
    void AppendCentringSuffix(int col, int row);

    // The cell's text with the grid's markup removed.
    QString GetStrippedCell(int col, int row) const;
    // The same, appended as Windows-1252 bytes (the hashing and saving fast path).
    void AppendStrippedAnsi(int col, int row, std::string& out) const;

    // Row text: the stripped texts of key columns 1..ColCount()-1 of `row`, joined with nothing.
    QString RowText(int row) const;
    std::string RowTextAnsi(int row) const;

private:
    struct CellData {
        QString text;
        bool suffix = false;
    };
    const CellData* at(int col, int row) const;
    CellData& mut(int col, int row);
    void resize(int cols, int rows);

    int cols_ = 0;
    int rows_ = 0;
    std::vector<CellData> cells_;  // row-major, cols_ per row
};

// The program's key grid: the contents of the main window's grid SG1. It is
// the only source of keys and changes only through the import.
KeyGrid& mainKeyGrid();

}  // namespace tolvane::keylist
