/*
 * Fills the web view beside the grid either with a page address, loaded once, or with a built-in
 * page that counts the grid's rows by check result. In the built-in mode the grid's reset, insert,
 * remove and change signals only arm a one-second single-shot timer. When that timer fires, all
 * rows are counted again and the page's HTML is replaced.
 */
#include "web/ui/side_panel.h"

#include "store/ui/source_grid.h"

SidePanel::SidePanel(const QUrl &address, const SourceGrid *grid, QWidget *parent)
    : QWebEngineView(parent)
    , m_address(address)
    , m_grid(grid)
{
    setObjectName(kObjectName);
    if (!showsBuiltInPage()) {
        setUrl(m_address);
        return;
    }
    // This timer is set up only in the built-in mode. With an address the constructor has already
    // returned, and no grid signal is connected.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(kRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &SidePanel::refresh);
    if (m_grid) {
        connect(m_grid, &QAbstractItemModel::modelReset, this, &SidePanel::scheduleRefresh);
        connect(m_grid, &QAbstractItemModel::rowsInserted, this, &SidePanel::scheduleRefresh);
        connect(m_grid, &QAbstractItemModel::rowsRemoved, this, &SidePanel::scheduleRefresh);
        connect(m_grid, &QAbstractItemModel::dataChanged, this, &SidePanel::scheduleRefresh);
    }
    refresh();
}

void SidePanel::scheduleRefresh()
{
    // A running check changes a row many times a second: the timer is not restarted, so the page
    // follows at its own pace.
    if (!m_refresh.isActive())
        m_refresh.start();
}

void SidePanel::refresh()
{
    // Without a grid the page shows all-zero counts. The counts are kept in m_counts, so counts()
    // reports what the page was last given.
    m_counts = m_grid ? LocalPages::countStatuses(m_grid->rows()) : StatusCounts{};
    setHtml(LocalPages::sidePanel(m_counts), QUrl(QStringLiteral("about:blank")));
    emit countsShown();
}
