#pragma once

#include <QTableView>

#include <optional>
#include <utility>

class SourceGrid;

// The table that shows SourceGrid: column widths of the grid, the ID column hidden, whole rows
// highlighted, F5 and Delete passed on, a right click on a data row asking for the row menu.
class SourceGridView : public QTableView
{
    Q_OBJECT
public:
    static constexpr const char *kObjectName = "高级表格1";

    explicit SourceGridView(QWidget *parent = nullptr);
    void setSourceGrid(SourceGrid *grid);

    // First and last row of the highlighted range, if any row is highlighted.
    std::optional<std::pair<int, int>> highlightedRange() const;
    void clearHighlight();

signals:
    void keyCommand(int key);
    void rowMenuRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void applyColumnWidths();
};
