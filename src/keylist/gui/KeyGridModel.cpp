/*
 * Shows a KeyGrid, whose row 0 and column 0 hold header texts, as a Qt table model shifted by one
 * in each direction, and sets up a QTableView for it. The model keeps no copy of any text, so
 * reload only resets it and the view asks again. configureKeyGridView fixes all section sizes,
 * sizes the row-number column from the digit count of the rows and fits it again after every model
 * reset, and has the corner button painted as a header cell.
 */
#include "keylist/gui/KeyGridModel.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>
#include <algorithm>

namespace tolvane::keylist {

// The grid is not owned; a null grid gives an empty model.
KeyGridModel::KeyGridModel(KeyGrid* grid, QObject* parent) : QAbstractTableModel(parent), grid_(grid) {}

void KeyGridModel::reload() {
    // Begin and end follow each other directly: nothing is held, so the reset only makes the view
    // drop and re-read counts and cells.
    beginResetModel();
    endResetModel();
}

int KeyGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !grid_) return 0;
    // The grid's counts include its header row and column; max keeps an empty grid at zero.
    // RowCount 1001 gives 1000 model rows.
    return std::max(grid_->RowCount() - 1, 0);
}

int KeyGridModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || !grid_) return 0;
    return std::max(grid_->ColCount() - 1, 0);
}

QVariant KeyGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !grid_) return {};
    // GetStrippedCell takes the column first: model cell (row 4, column 0) reads grid column 1,
    // row 5.
    if (role == Qt::DisplayRole) return grid_->GetStrippedCell(index.column() + 1, index.row() + 1);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

QVariant KeyGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (!grid_ || section < 0) return {};
    if (role == Qt::DisplayRole) {
        // Horizontal section s reads grid row 0, column s+1; vertical section s reads column 0,
        // row s+1.
        return orientation == Qt::Horizontal ? grid_->GetStrippedCell(section + 1, 0)
                                             : grid_->GetStrippedCell(0, section + 1);
    }
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

Qt::ItemFlags KeyGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Without ItemIsEditable the cells stay read-only whatever the view's edit triggers.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

namespace {

// The view's top-left cell is drawn by the style as a header with a single
// section, which has no separator line on its right; drawn as the first of
// several sections it gets the same frame as every other header cell.
class CornerCellPainter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Events other than painting pass through; returning true keeps the button from painting
        // itself.
        if (event->type() != QEvent::Paint) return false;
        auto* corner = static_cast<QWidget*>(watched);
        QStyleOptionHeader option;
        option.initFrom(corner);
        option.rect = corner->rect();
        option.orientation = Qt::Horizontal;
        option.position = QStyleOptionHeader::Beginning;
        QPainter painter(corner);
        corner->style()->drawControl(QStyle::CE_Header, &option, &painter, corner);
        return true;
    }
};

void fitRowNumberColumn(QTableView* view) {
    // A view without a model is sized as for zero rows.
    const int rows = view->model() ? view->model()->rowCount() : 0;
    view->verticalHeader()->setFixedWidth(rowNumberColumnWidth(view, rows));
}

}  // namespace

int rowNumberColumnWidth(const QTableView* view, int rows) {
    const QHeaderView* header = view->verticalHeader();
    const QFontMetrics metrics = header->fontMetrics();
    int digitWidth = 0;
    // The widest digit is used so that every row number fits, whatever the font's digit widths.
    for (char digit = '0'; digit <= '9'; ++digit)
        digitWidth = std::max(digitWidth, metrics.horizontalAdvance(QLatin1Char(digit)));
    // Zero rows still count as one digit. A million rows gives 7 digits; with digits 8 px wide and
    // a 4 px margin that is 56 + 8 + 2 = 66, above the 46 px minimum.
    const int digits = static_cast<int>(QString::number(std::max(rows, 1)).size());
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // Both margins and the grid line, as the style lays out a header section.
    return std::max(kHeaderColumnWidth, digits * digitWidth + 2 * margin + 2);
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
    top->setSectionResizeMode(QHeaderView::Interactive);
    top->setMinimumSectionSize(1);
    top->setDefaultSectionSize(kKeyColumnWidth);
    top->setFixedHeight(kHeaderRowHeight);
    top->setHighlightSections(false);
    QHeaderView* left = view->verticalHeader();
    // Rows are Fixed while key columns are Interactive, so only column widths can be changed by
    // the user.
    left->setSectionResizeMode(QHeaderView::Fixed);
    left->setMinimumSectionSize(1);
    left->setDefaultSectionSize(kHeaderRowHeight);
    left->setDefaultAlignment(Qt::AlignCenter);
    left->setHighlightSections(false);
    fitRowNumberColumn(view);
    if (QAbstractItemModel* model = view->model())
        QObject::connect(model, &QAbstractItemModel::modelReset, view, [view] { fitRowNumberColumn(view); });
    // The corner button is the view's direct button child; the filter is parented to the view, so
    // it is deleted with it. If no such button is found, the default drawing stays.
    if (auto* corner = view->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
        corner->installEventFilter(new CornerCellPainter(view));
}

}  // namespace tolvane::keylist
