#include "keylist/KeyGrid.h"

#include "platform/CodePage.h"

namespace tolvane::keylist {

QString stripMarkup(QStringView input) {
    // 1. <BR> and <HR>, in any letter case, become CR LF.
    QString text = input.toString();
    text.replace(QLatin1String("<BR>"), QLatin1String("\r\n"), Qt::CaseInsensitive);
    text.replace(QLatin1String("<HR>"), QLatin1String("\r\n"), Qt::CaseInsensitive);
    // 2./3. Remove every "<...>"; an unclosed "<" keeps the rest as it is.
    QString result;
    QStringView rest(text);
    for (;;) {
        const qsizetype lt = rest.indexOf(QLatin1Char('<'));
        if (lt < 0) break;
        result += rest.left(lt);
        const qsizetype gt = rest.indexOf(QLatin1Char('>'));
        if (gt < 0) {
            rest = rest.mid(lt);
            break;
        }
        rest = rest.mid(gt + 1);
    }
    result += rest;
    return result;
}

KeyGrid& mainKeyGrid() {
    static KeyGrid grid;
    return grid;
}

KeyGrid::KeyGrid() { resize(7, 2); }

void KeyGrid::resize(int cols, int rows) {
    if (cols < 0) cols = 0;
    if (rows < 0) rows = 0;
    std::vector<CellData> next(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows));
    const int keepCols = std::min(cols, cols_);
    const int keepRows = std::min(rows, rows_);
    for (int r = 0; r < keepRows; ++r)
        for (int c = 0; c < keepCols; ++c)
            next[static_cast<std::size_t>(r) * cols + c] = std::move(cells_[static_cast<std::size_t>(r) * cols_ + c]);
    cells_ = std::move(next);
    cols_ = cols;
    rows_ = rows;
}

void KeyGrid::SetColCount(int cols) { resize(cols, rows_); }
void KeyGrid::SetRowCount(int rows) { resize(cols_, rows); }

const KeyGrid::CellData* KeyGrid::at(int col, int row) const {
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return nullptr;
    return &cells_[static_cast<std::size_t>(row) * cols_ + col];
}

KeyGrid::CellData& KeyGrid::mut(int col, int row) {
    if (col >= cols_ || row >= rows_) resize(std::max(cols_, col + 1), std::max(rows_, row + 1));
    return cells_[static_cast<std::size_t>(row) * cols_ + col];
}

QString KeyGrid::Cell(int col, int row) const {
    const CellData* c = at(col, row);
    if (!c) return {};
    return c->suffix ? c->text + centringSuffix() : c->text;
}

void KeyGrid::SetCell(int col, int row, QStringView text) {
    if (col < 0 || row < 0) return;
    CellData& c = mut(col, row);
    c.text = text.toString();
    c.suffix = false;
}

void KeyGrid::AppendCentringSuffix(int col, int row) {
    if (col < 0 || row < 0) return;
    CellData& c = mut(col, row);
    if (c.suffix) c.text += centringSuffix();
    c.suffix = true;
}

QString KeyGrid::GetStrippedCell(int col, int row) const {
    const CellData* c = at(col, row);
    if (!c) return {};
    // The suffix strips to nothing unless the text holds a "<" of its own.
    if (!c->text.contains(QLatin1Char('<')) && !c->text.contains(QLatin1Char('>'))) return c->text;
    return stripMarkup(Cell(col, row));
}

void KeyGrid::AppendStrippedAnsi(int col, int row, std::string& out) const {
    platform::appendAnsi(GetStrippedCell(col, row), out);
}

QString KeyGrid::RowText(int row) const {
    QString out;
    for (int c = 1; c < cols_; ++c) out += GetStrippedCell(c, row);
    return out;
}

std::string KeyGrid::RowTextAnsi(int row) const {
    std::string out;
    for (int c = 1; c < cols_; ++c) AppendStrippedAnsi(c, row, out);
    return out;
}

}  // namespace tolvane::keylist
