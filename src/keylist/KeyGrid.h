#pragma once
// The key grid: a rectangle of text cells. Column 0 and row 0 are header
// cells; data rows are 1..RowCount()-1 and key columns 1..ColCount()-1.
// Consumers read it only through the counts, GetStrippedCell and the row text.
//
// Storage: a grid of a million keys must fit in a few bytes per cell, so each
// cell is one 32-bit reference:
//  - 0: empty; 1: empty text carrying the centring suffix;
//  - top bit set: a decimal number below 2^30 (row numbers, numeric keys),
//    the next bit its suffix flag;
//  - otherwise the offset of the cell's entry in one UTF-8 arena: a header
//    byte (3 flag bits: suffix, non-ASCII, contains "<" or ">"; 5 bits of
//    length, 31 meaning a LEB128 length follows) and the text's bytes.
// The centring suffix is a flag of the stored text, never stored per cell.
// Each row is a span of references; cells past a row's span are empty, or
// all carry the bare suffix when the row's tail flag is set (so a file with
// one very wide line and many short ones costs no memory per missing cell).
#include <QString>
#include <QStringView>
#include <cstdint>
#include <string>
#include <string_view>

#include "keylist/KeyGridStorage.h"

namespace tolvane::keylist {

inline constexpr char16_t kCentringSuffixText[] = u"<P align=\"center\"></P>";
inline constexpr std::string_view kCentringSuffixUtf8 = "<P align=\"center\"></P>";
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
    int RowCount() const { return static_cast<int>(spans_.size()); }
    // Keeps the cells inside the new size; cells that come back into range start empty.
    void SetColCount(int cols);
    void SetRowCount(int rows);
    // The given size with every cell empty (all storage released).
    void Reset(int cols, int rows);

    // The stored text of a cell, markup included.
    QString Cell(int col, int row) const;
    // Writing outside the grid enlarges it to hold the cell.
    void SetCell(int col, int row, QStringView text);
    void SetCellUtf8(int col, int row, std::string_view utf8);  // `utf8` must be valid UTF-8
    // Appends the centring suffix to the stored text of a cell.
    void AppendCentringSuffix(int col, int row);
    // The same for cells firstCol..ColCount()-1 of `row`.
    void AppendCentringSuffixToRow(int row, int firstCol);

    // The cell's text with the grid's markup removed.
    QString GetStrippedCell(int col, int row) const;
    // The same, appended as Windows-1252 bytes (the hashing and saving fast path).
    void AppendStrippedAnsi(int col, int row, std::string& out) const;
    // The same, appended as UTF-8.
    void AppendStrippedUtf8(int col, int row, std::string& out) const;
    // The stripped text as UTF-8 without a copy, for a cell whose stored text
    // is already the answer (a short text without "<" or ">": most keys);
    // false for other cells (numbers, long or marked-up texts, empty cells).
    bool StrippedUtf8View(int col, int row, std::string_view& text) const;

    // Row text: the stripped texts of key columns 1..ColCount()-1 of `row`, joined with nothing.
    QString RowText(int row) const;
    std::string RowTextAnsi(int row) const;
    // The row text appended as Windows-1252 bytes. Visits only the cells the
    // row holds, so a short row below a very wide one costs its own cells.
    void AppendRowTextAnsi(int row, std::string& out) const;
    // Cells of `row` from this column on hold no text (empty, or only the
    // centring suffix): their stripped text is empty.
    int TextEndCol(int row) const;

    // The CSV loader (CsvLoader.cpp): where the first field of the first line
    // lands, and the load itself. maxRows < 0: no limit. Throws tolvane::Error.
    void SetCsvOrigin(int col, int row);
    int CsvOriginCol() const { return csvOriginCol_; }
    int CsvOriginRow() const { return csvOriginRow_; }
    void LoadFromCSV(const QString& fileName, int maxRows);
    // Room for a file of `bytes` bytes: the arena, references and rows are
    // sized ahead, so that they seldom grow while it loads. Only address
    // space is taken: pages count when they are written.
    void ReserveForText(std::uint64_t bytes);

    // Bytes held by the cell storage (for benchmarks and tests).
    std::size_t StorageBytes() const;

    // Writes one row's cells in column order: the k-th add() stores the same
    // cell as SetCellUtf8(firstCol + k, row, text). For a row that holds no
    // cell yet (every row the loader fills) the references are appended in
    // one place, without the per-cell look-ups of SetCellUtf8. The grid must
    // not be changed otherwise while a RowWriter is in use.
    class RowWriter {
    public:
        RowWriter(KeyGrid& grid, int row, int firstCol);
        void add(std::string_view utf8);  // `utf8` must be valid UTF-8

    private:
        KeyGrid& grid_;
        int row_;
        int col_;               // column of the next add()
        bool append_;           // the row started empty: its span grows at the end of refs_
        std::uint32_t empties_;  // empty cells not yet appended before the next text
    };

private:
    using Ref = std::uint32_t;
    struct RowSpan {
        std::uint32_t first;  // index of the row's first reference
        std::uint32_t count;  // references in the span; top bit: tail flag
    };
    // A cell's text as stored (without the suffix), with its flags.
    struct CellView {
        std::string_view text;
        bool suffix = false;
        bool nonAscii = false;
        bool markup = false;
        char digits[12];
    };

    Ref refAt(int col, int row) const;
    void view(Ref ref, CellView& out) const;
    Ref storeText(std::string_view utf8, bool suffix);
    void place(int col, int row, Ref ref);
    void extendRow(int row, std::uint32_t newCount);
    void changeColCount(int cols);
    Ref withSuffix(Ref ref);

    int cols_ = 0;
    // False while no row has carried a tail flag since the last Reset: then
    // widening the grid needs no pass over the rows.
    bool tailsSet_ = false;
    storage::PodBuffer<RowSpan> spans_;
    storage::PodBuffer<Ref> refs_;
    storage::PodBuffer<char> arena_;
    int csvOriginCol_ = 0;
    int csvOriginRow_ = 0;
};

// The program's key grid: the contents of the main window's grid SG1. It is
// the only source of keys and changes only through the import.
KeyGrid& mainKeyGrid();

}  // namespace tolvane::keylist
