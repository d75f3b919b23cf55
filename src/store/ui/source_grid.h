#pragma once

#include "store/source_record.h"

#include <QAbstractTableModel>

#include <functional>
#include <memory>
#include <vector>

struct Settings;

// The grid of every source: a working copy of table 电视直播源 that the commands act on.
// Columns: tick box, row number, name, URL, add time, check status, the record's ID (hidden) and
// the group a playlist gave the source (read only).
class SourceGrid : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        TickColumn = 0,
        RowNumberColumn,
        NameColumn,
        UrlColumn,
        AddTimeColumn,
        StatusColumn,
        IdColumn,
        GroupColumn, // after the hidden ID, so the columns before it keep their places
        ColumnCount
    };

    // Hands an edited name, URL and add time on to the store by ID; false when refused at once
    // (the cell then shows the old text again). A write that fails later calls restoreEdit.
    using EditWriter = std::function<bool(const SourceRecord &before, const SourceRecord &edited)>;

    explicit SourceGrid(const Settings &settings, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    void setEditWriter(EditWriter writer) { m_editWriter = std::move(writer); }

    // Bulk changes, each announced to the view once.
    void clear();
    void replaceRows(std::vector<SourceRow> rows); // colours each row by its status
    void appendRows(std::vector<SourceRow> rows);
    void removeRowList(std::vector<int> rows);      // any order; duplicates ignored
    void removeIds(const std::vector<qint64> &ids); // rows no longer shown are passed over
    // Puts back the texts an edit replaced, when the row of that ID still shows the edit; false
    // when the row has gone or was changed since.
    bool restoreEdit(const SourceRecord &before, const SourceRecord &edited);
    // Shows a landed edit again where a reload read the store before it landed (the row of that
    // ID shows the old texts); false when the row has gone or shows other texts.
    bool reapplyEdit(const SourceRecord &before, const SourceRecord &edited);
    void invertAllTicks();

    const std::vector<SourceRow> &rows() const { return *m_rows; }
    const SourceRow &row(int r) const { return (*m_rows)[size_t(r)]; }
    // The rows as they are now, for a worker to read: handed over without a copy. A grid that
    // changes while a worker still holds them copies them first, so the worker's stay as they were.
    std::shared_ptr<const std::vector<SourceRow>> sharedRows() const { return m_rows; }
    // A copy for a worker: the texts are shared, not copied.
    std::vector<SourceRow> snapshot() const { return *m_rows; }

    // The row showing this ID, or -1. Rows are always in ascending ID order: a reload reads them
    // so, new records get larger IDs, and removals keep the order.
    int rowForId(qint64 id) const;
    void setTicked(int row, bool ticked);
    void setStatus(int row, const QString &status, std::uint32_t colour);
    void setStatusById(qint64 id, const QString &status, std::uint32_t colour);
    void applyRowColour(int row); // by the status text, from the settings

signals:
    // Every row was replaced from the store (the select-all tick box goes off).
    void reloaded();

private:
    std::vector<SourceRow> &writableRows();
    void emitRowChanged(int row);
    bool replaceEditableTexts(qint64 id, const SourceRecord &from, const SourceRecord &to);

    const Settings &m_settings;
    std::shared_ptr<std::vector<SourceRow>> m_rows = std::make_shared<std::vector<SourceRow>>();
    EditWriter m_editWriter;
};
