/*
 * A Qt table model that holds the rows the source table shows, kept in a shared vector so a worker
 * can hold one while the UI thread goes on changing the grid. Every change goes through
 * writableRows, which copies the vector first whenever another holder exists. Reads map each
 * column and role to a record field, the tick state or the row colour. Edits of the name, URL and
 * add time go through the edit writer, and a refusal puts the old record back. Lookups by ID rely
 * on the rows staying in ascending ID order.
 */
#include "store/ui/source_grid.h"

#include "base/kit_colour.h"
#include "base/settings.h"
#include "store/check_status.h"

#include <QColor>

#include <algorithm>

namespace {

// The colour reference is split into its red, green and blue parts by rgbFromColourRef.
QColor toQColor(std::uint32_t colourRef)
{
    const Rgb rgb = rgbFromColourRef(colourRef);
    return QColor(rgb.red, rgb.green, rgb.blue);
}

// Any column other than name, URL and add time falls to the status text, so callers pass only
// NameColumn through StatusColumn.
const QString &textOf(const SourceRecord &record, int column)
{
    switch (column) {
    case SourceGrid::NameColumn:
        return record.name;
    case SourceGrid::UrlColumn:
        return record.url;
    case SourceGrid::AddTimeColumn:
        return record.addTime;
    default:
        return record.status;
    }
}

// Reuses the const switch; the const_cast is sound because the record passed in is itself
// non-const.
QString &textOf(SourceRecord &record, int column)
{
    return const_cast<QString &>(textOf(std::as_const(record), column));
}

} // namespace

SourceGrid::SourceGrid(const Settings &settings, QObject *parent)
    : QAbstractTableModel(parent)
    , m_settings(settings)
{
}

// Only the invalid root index has rows: the model is a flat table with no children.
int SourceGrid::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows->size());
}

int SourceGrid::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SourceGrid::data(const QModelIndex &index, int role) const
{
    // Views can ask for a row index that is out of range, so it is checked before any indexing.
    if (!index.isValid() || index.row() >= int(m_rows->size()))
        return {};
    const SourceRow &row = (*m_rows)[size_t(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (column == TickColumn)
            return {};
        // The row number is the position plus one and is not stored, so numbers close up after a
        // removal: row 0 shows 1.
        if (column == RowNumberColumn)
            return QString::number(index.row() + 1);
        if (column == IdColumn)
            return QString::number(row.record.id);
        if (column == GroupColumn)
            return row.record.group();
        // Only NameColumn through StatusColumn reach this point.
        return textOf(row.record, column);
    case Qt::ToolTipRole:
        // Long names, addresses and results are cut in their columns: the whole text on hover.
        if (column >= NameColumn && column <= StatusColumn)
            return textOf(row.record, column);
        if (column == GroupColumn)
            return row.record.group();
        return {};
    case Qt::CheckStateRole:
        if (column == TickColumn)
            return row.ticked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ForegroundRole:
        // Every column of a row is drawn in the one colour stored on the row.
        return toQColor(row.colour);
    case Qt::TextAlignmentRole:
        if (column == RowNumberColumn)
            return int(Qt::AlignCenter);
        return {};
    default:
        return {};
    }
}

QVariant SourceGrid::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    // The tick, row number, name, URL and add time headers are centred; the later ones keep the
    // default alignment.
    if (role == Qt::TextAlignmentRole && section <= AddTimeColumn)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    // Both the row number and the ID column carry the same caption; the view hides the ID column.
    case RowNumberColumn:
    case IdColumn:
        return QStringLiteral("ID");
    case NameColumn:
        return QStringLiteral("节目名称");
    case UrlColumn:
        return QStringLiteral("直播地址");
    case AddTimeColumn:
        return QStringLiteral("添加时间");
    case StatusColumn:
        return QStringLiteral("检测信息");
    case GroupColumn:
        return QStringLiteral("分组");
    default:
        return QString();
    }
}

Qt::ItemFlags SourceGrid::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == TickColumn)
        f |= Qt::ItemIsUserCheckable;
    // The ID and group columns stay read only.
    if (index.column() >= NameColumn && index.column() <= StatusColumn)
        f |= Qt::ItemIsEditable;
    return f;
}

bool SourceGrid::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= int(m_rows->size()))
        return false;
    // Taken through writableRows, so a vector a worker still holds is copied before the tick or
    // text changes.
    SourceRow &row = writableRows()[size_t(index.row())];
    if (role == Qt::CheckStateRole && index.column() == TickColumn) {
        // Only exactly Qt::Checked ticks the row; any other value unticks it.
        row.ticked = value.toInt() == Qt::Checked;
        emit dataChanged(index, index, {Qt::CheckStateRole});
        return true;
    }
    // Only an EditRole write on the four text columns goes further.
    if (role != Qt::EditRole || index.column() < NameColumn || index.column() > StatusColumn)
        return false;
    const QString text = value.toString();
    if (text == textOf(row.record, index.column()))
        return false; // an edit that changes nothing writes nothing
    // The old record is kept so a refused write can be undone, and so the writer gets both
    // versions.
    const SourceRecord before = row.record;
    textOf(row.record, index.column()) = text;
    // Only the name, URL and add time reach the store; the status column changes only the grid.
    if (index.column() != StatusColumn && m_editWriter && !m_editWriter(before, row.record)) {
        // After a refusal, the whole row is repainted so the view drops the typed text.
        row.record = before;
        emitRowChanged(index.row());
        return false;
    }
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

// Copy-on-write: the vector a worker got from sharedRows stays as it was, because the grid
// switches to its own copy before changing anything. Every change to the rows must come through
// here.
std::vector<SourceRow> &SourceGrid::writableRows()
{
    // Only this thread hands the rows out, so a count of 1 means no worker holds them now.
    if (m_rows.use_count() > 1)
        m_rows = std::make_shared<std::vector<SourceRow>>(*m_rows);
    return *m_rows;
}

void SourceGrid::emitRowChanged(int row)
{
    // Covers every column of the row, hidden ones included.
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void SourceGrid::clear()
{
    beginResetModel();
    m_rows = std::make_shared<std::vector<SourceRow>>();
    endResetModel();
}

void SourceGrid::replaceRows(std::vector<SourceRow> rows)
{
    // The colours are set before the reset, so the first paint after the reload already shows
    // them.
    for (SourceRow &row : rows)
        row.colour = CheckStatus::rowColour(row.record.status, m_settings);
    beginResetModel();
    m_rows = std::make_shared<std::vector<SourceRow>>(std::move(rows));
    endResetModel();
    // Sent after endResetModel, so listeners see the new rows.
    emit reloaded();
}

void SourceGrid::appendRows(std::vector<SourceRow> rows)
{
    if (rows.empty())
        return;
    // The new rows are announced at the end: with 10 rows shown, appending 3 announces rows 10 to
    // 12.
    const int first = int(m_rows->size());
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    // Into an empty grid the rows move whole: no second copy of a large import at any moment.
    if (m_rows->empty()) {
        m_rows = std::make_shared<std::vector<SourceRow>>(std::move(rows));
    } else {
        // This may copy the shown rows once if a worker still holds them, then moves the new ones
        // in.
        std::vector<SourceRow> &shown = writableRows();
        for (SourceRow &row : rows)
            shown.push_back(std::move(row));
    }
    endInsertRows();
}

void SourceGrid::removeRowList(std::vector<int> rows)
{
    // The list is sorted, then duplicates and out-of-range rows are dropped. With 5 rows shown,
    // {3, 1, 3, 9, -1} becomes {1, 3}.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int r) { return r < 0 || r >= int(m_rows->size()); }),
               rows.end());
    if (rows.empty())
        return;
    // One reset announces any scattered set of rows at once, instead of one removal signal per
    // block.
    beginResetModel();
    std::vector<SourceRow> &shown = writableRows();
    // Compacts in place: next walks the sorted list of rows to drop, and out is the next slot to
    // keep. For rows 0 to 4 with {1, 3} dropped, rows 0, 2 and 4 move to slots 0, 1 and 2, and out
    // ends at 3.
    size_t next = 0, out = 0;
    for (size_t r = 0; r < shown.size(); ++r) {
        if (next < rows.size() && int(r) == rows[next]) {
            ++next;
            continue;
        }
        if (out != r)
            shown[out] = std::move(shown[r]);
        ++out;
    }
    shown.resize(out);
    endResetModel();
}

void SourceGrid::invertAllTicks()
{
    // The empty guard keeps index(-1, ...) out of the signal below.
    if (m_rows->empty())
        return;
    for (SourceRow &row : writableRows())
        row.ticked = !row.ticked;
    // One signal spans the tick column of every row.
    emit dataChanged(index(0, TickColumn), index(int(m_rows->size()) - 1, TickColumn), {Qt::CheckStateRole});
}

void SourceGrid::removeIds(const std::vector<qint64> &ids)
{
    std::vector<int> rows;
    rows.reserve(ids.size());
    // IDs not shown map to -1, which the range filter in removeRowList drops.
    for (qint64 id : ids)
        rows.push_back(rowForId(id));
    removeRowList(std::move(rows));
}

bool SourceGrid::restoreEdit(const SourceRecord &before, const SourceRecord &edited)
{
    // Applies the swap from the edited texts back to the old ones; reapplyEdit applies the
    // opposite swap.
    return replaceEditableTexts(edited.id, edited, before);
}

bool SourceGrid::reapplyEdit(const SourceRecord &before, const SourceRecord &edited)
{
    return replaceEditableTexts(edited.id, before, edited);
}

bool SourceGrid::replaceEditableTexts(qint64 id, const SourceRecord &from, const SourceRecord &to)
{
    const int r = rowForId(id);
    if (r < 0)
        return false;
    const SourceRecord &current = (*m_rows)[size_t(r)].record;
    // Only the three editable texts are compared; if any differs, the row has changed since, and
    // it is left alone.
    if (current.name != from.name || current.url != from.url || current.addTime != from.addTime)
        return false;
    SourceRecord &shown = writableRows()[size_t(r)].record;
    shown.name = to.name;
    shown.url = to.url;
    shown.addTime = to.addTime;
    emitRowChanged(r);
    return true;
}

int SourceGrid::rowForId(qint64 id) const
{
    // A binary search over IDs, which relies on the rows being in ascending ID order.
    const auto it = std::lower_bound(m_rows->begin(), m_rows->end(), id,
                                     [](const SourceRow &row, qint64 value) { return row.record.id < value; });
    if (it != m_rows->end() && it->record.id == id)
        return int(it - m_rows->begin());
    return -1;
}

void SourceGrid::setTicked(int row, bool ticked)
{
    if (row < 0 || row >= int(m_rows->size()))
        return;
    writableRows()[size_t(row)].ticked = ticked;
    emit dataChanged(index(row, TickColumn), index(row, TickColumn), {Qt::CheckStateRole});
}

void SourceGrid::setStatus(int row, const QString &status, std::uint32_t colour)
{
    if (row < 0 || row >= int(m_rows->size()))
        return;
    SourceRow &shown = writableRows()[size_t(row)];
    shown.record.status = status;
    shown.colour = colour;
    emitRowChanged(row);
}

void SourceGrid::setStatusById(qint64 id, const QString &status, std::uint32_t colour)
{
    // An unknown ID gives -1, which the bounds check in setStatus turns into no change.
    setStatus(rowForId(id), status, colour);
}

void SourceGrid::applyRowColour(int row)
{
    if (row < 0 || row >= int(m_rows->size()))
        return;
    SourceRow &shown = writableRows()[size_t(row)];
    // The colour is worked out again from the current status text and settings, and the row is
    // repainted.
    shown.colour = CheckStatus::rowColour(shown.record.status, m_settings);
    emitRowChanged(row);
}
