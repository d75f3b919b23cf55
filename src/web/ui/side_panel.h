#pragma once

#include "web/local_pages.h"

#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

class SourceGrid;

// The browser beside the grid. With a page address it shows that page once; without one it shows
// the built-in page of counts by check result, refreshed when the grid changes (imports, removals,
// check results), at most once a second.
class SidePanel : public QWebEngineView
{
    Q_OBJECT
public:
    inline static const QString kObjectName = QStringLiteral("SidePanel");
    static constexpr int kRefreshMs = 1000;

    SidePanel(const QUrl &address, const SourceGrid *grid, QWidget *parent);

    bool showsBuiltInPage() const { return m_address.isEmpty(); }
    const StatusCounts &counts() const { return m_counts; }

signals:
    void countsShown(); // the built-in page was given new counts

private:
    void scheduleRefresh();
    void refresh();

    QUrl m_address;
    const SourceGrid *m_grid;
    StatusCounts m_counts;
    QTimer m_refresh;
};
