/*
 * Presents a KeyGrid as a read-only Qt table model, shifted by one: grid row 0 and column 0 supply
 * the header texts, and every other cell shows its GetStrippedCell text, centred. The model caches
 * nothing, so reload must follow any change to the grid. configureKeyGridView sets up a table view
 * with fixed section sizes for very large grids.
 */
#include "keylist/KeyGridModel.h"

#include <QHeaderView>
#include <QTableView>

namespace tolvane::keylist {

KeyGridModel::KeyGridModel(KeyGrid* grid, QObject* parent) : QAbstractTableModel(parent), grid_(grid) {}

void KeyGridModel::reload() {
    // Nothing happens between the two calls because the model holds no state of its own; attached
    // views simply re-query the counts and data.
    beginResetModel();
    endResetModel();
}

int KeyGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !grid_) return 0;
    // Row 0 of the grid is the header row. For example, RowCount 2 gives 1 model row, and a grid
    // with no rows gives 0 rather than -1.
    return std::max(grid_->RowCount() - 1, 0);
}

int KeyGridModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || !grid_) return 0;
    return std::max(grid_->ColCount() - 1, 0);
}

QVariant KeyGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !grid_) return {};
    // Model index (0,0) reads grid cell column 1, row 1.
    if (role == Qt::DisplayRole) return grid_->GetStrippedCell(index.column() + 1, index.row() + 1);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

QVariant KeyGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (!grid_ || section < 0) return {};
    if (role == Qt::DisplayRole) {
        // Horizontal section s reads grid column s+1 of row 0; vertical section s reads grid row
        // s+1 of column 0.
        return orientation == Qt::Horizontal ? grid_->GetStrippedCell(section + 1, 0)
                                             : grid_->GetStrippedCell(0, section + 1);
    }
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

Qt::ItemFlags KeyGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // ItemIsEditable is left out, matching NoEditTriggers in configureKeyGridView.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void configureKeyGridView(QTableView* view) {
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setShowGrid(true);
    view->setWordWrap(false);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Fixed sizes: with a million rows the view must never measure its cells.
    QHeaderView* top = view->horizontalHeader();
    top->setSectionResizeMode(QHeaderView::Fixed);
    top->setMinimumSectionSize(1);
    top->setDefaultSectionSize(kKeyColumnWidth);
    top->setFixedHeight(kHeaderRowHeight);
    top->setHighlightSections(false);
    QHeaderView* left = view->verticalHeader();
    left->setSectionResizeMode(QHeaderView::Fixed);
    left->setMinimumSectionSize(1);
    left->setDefaultSectionSize(kHeaderRowHeight);
    left->setFixedWidth(kHeaderColumnWidth);
    left->setDefaultAlignment(Qt::AlignCenter);
    left->setHighlightSections(false);
}

}  // namespace tolvane::keylist
