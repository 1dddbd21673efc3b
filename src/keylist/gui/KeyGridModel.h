#pragma once
// The grid's display: a read-only table model over a KeyGrid whose data
// cells show their stripped texts centred and whose header row and column
// become the view's header labels. Nothing is computed ahead: every cell's
// text is read from the grid when the view asks for it.
#include <QAbstractTableModel>

#include "keylist/KeyGrid.h"

class QTableView;

namespace tolvane::keylist {

class KeyGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit KeyGridModel(KeyGrid* grid, QObject* parent = nullptr);

    // Call after the grid changed (an import): the view re-reads everything.
    void reload();
    KeyGrid* grid() const { return grid_; }

    // Model row r / column c is grid row r+1 / column c+1.
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    KeyGrid* grid_;
};

// Sizes and behaviour of the key grid's view: header column 46 px wide, or
// as wide as the largest row number needs; key columns 60 px, which the user
// may widen; header row 22 px high (data rows too). No size is measured from
// the cells, so a million rows cost nothing to lay out. Grid lines, the
// top-left cell framed like the other header cells; no editing; scroll bars
// both ways. Call after the view has its model.
inline constexpr int kHeaderColumnWidth = 46;
inline constexpr int kKeyColumnWidth = 60;
inline constexpr int kHeaderRowHeight = 22;
void configureKeyGridView(QTableView* view);
// The header column's width for `rows` data rows in the view's header font.
int rowNumberColumnWidth(const QTableView* view, int rows);

}  // namespace tolvane::keylist
