/*
 * Sets up the table view for SourceGrid rows. It uses whole-row, single-range highlighting, fixed
 * 20-pixel rows with no vertical header, and editing by double click or the edit key through
 * EditMenuDelegate. Once a model is set, it applies the grid's column widths and hides the ID
 * column. F5 and Delete leave as keyCommand signals instead of being handled by the view, and a
 * right-button release over a row can highlight it before rowMenuRequested is emitted.
 */
#include "store/ui/source_grid_view.h"

#include "base/ui/edit_menu.h"
#include "store/ui/source_grid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

SourceGridView::SourceGridView(QWidget *parent)
    : QTableView(parent)
{
    setObjectName(QString::fromUtf8(kObjectName));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // A highlighted range is one block of rows: removals and copies take exactly what is shown.
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(20);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    setWordWrap(false);
    setAlternatingRowColors(false);
    setItemDelegate(new EditMenuDelegate(this));
}

void SourceGridView::setSourceGrid(SourceGrid *grid)
{
    setModel(grid);
    // Widths come after setModel, because setting a model rebuilds the header's sections.
    applyColumnWidths();
}

void SourceGridView::applyColumnWidths()
{
    // One width per column in Column order; the array is sized by ColumnCount so the two cannot
    // drift apart. The zero belongs to the ID column, which is also hidden.
    static constexpr int kWidths[SourceGrid::ColumnCount] = {20, 40, 190, 200, 120, 140, 0, 100};
    for (int c = 0; c < SourceGrid::ColumnCount; ++c)
        setColumnWidth(c, kWidths[c]);
    setColumnHidden(SourceGrid::IdColumn, true);
}

std::optional<std::pair<int, int>> SourceGridView::highlightedRange() const
{
    if (!selectionModel())
        return std::nullopt;
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    // Takes the minimum and maximum over the selected rows: rows 7, 5 and 6 give (5, 7).
    int first = rows.first().row(), last = first;
    for (const QModelIndex &index : rows) {
        first = std::min(first, index.row());
        last = std::max(last, index.row());
    }
    return std::make_pair(first, last);
}

void SourceGridView::clearHighlight()
{
    if (selectionModel())
        selectionModel()->clearSelection();
    // Repaints at once, so the highlight disappears even when nothing else redraws.
    viewport()->update();
}

void SourceGridView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5 || event->key() == Qt::Key_Delete) {
        // Both keys are consumed here, so the view's own Delete and F5 handling never runs.
        emit keyCommand(event->key());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void SourceGridView::mouseReleaseEvent(QMouseEvent *event)
{
    // The base handler runs first, so the usual selection handling of the release is done before
    // the check below.
    QTableView::mouseReleaseEvent(event);
    if (event->button() != Qt::RightButton)
        return;
    // The row under the pointer becomes highlighted unless it already is part of the range.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    if (!selectionModel()->isRowSelected(index.row(), {}))
        selectRow(index.row());
    emit rowMenuRequested();
}
