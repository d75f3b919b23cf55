/*
 * Holds the main window's web features: at most one web-page window, one update check, and a side
 * panel placed after the grid's first paint. The page addresses come in once, by default from the
 * build-time addresses. An empty address stays an empty QUrl, so the window or panel shows its
 * built-in page. The update check's outcome signals go to the update label, a message box through
 * UserPrompts, and the quit handler.
 */
#include "web/ui/web_panels.h"

#include "base/user_prompts.h"
#include "web/ui/side_panel.h"
#include "web/ui/update_link.h"
#include "web/ui/web_panel_window.h"
#include "web/web_addresses.h"

#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QUrl pageUrl(const QString &address)
{
    // QUrl::fromUserInput turns a bare host such as "example.com" into an http address.
    return address.isEmpty() ? QUrl() : QUrl::fromUserInput(address);
}

} // namespace

WebPanels::Pages WebPanels::builtPages()
{
    return {pageUrl(WebAddresses::adPage()), pageUrl(WebAddresses::liveTvPage()), pageUrl(WebAddresses::djPage())};
}

UpdateCheck::Config WebPanels::builtUpdateConfig()
{
    UpdateCheck::Config config;
    config.serviceUrl = WebAddresses::updateService();
    config.productName = WebAddresses::productName();
    return config;
}

WebPanels::WebPanels(QWidget *mainWindow, UserPrompts *prompts, Pages pages)
    : QObject(mainWindow)
    , m_mainWindow(mainWindow)
    , m_prompts(prompts)
    , m_pages(std::move(pages))
    , m_quit([mainWindow] { mainWindow->close(); })
{
}

WebPanelWindow *WebPanels::window() const
{
    return m_window;
}

void WebPanels::OpenWebPanel(int page)
{
    // m_window is a QPointer, and the window deletes itself on close. After a close this pointer
    // is null, so the next click builds a fresh window for the page that was clicked.
    if (m_window) {
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
        return;
    }
    const int shown = page == 2 ? 2 : 1;
    m_window = new WebPanelWindow(shown, shown == 2 ? m_pages.dj : m_pages.liveTv, m_mainWindow);
    m_window->show();
}

void WebPanels::startUpdateCheck(UpdateLink *link, UpdateCheck::Config config, RetryClock *clock)
{
    // Only the first call builds a check. Later calls do nothing, even with another label or
    // config.
    if (m_updateCheck)
        return;
    m_updateCheck = new UpdateCheck(std::move(config), clock, this);
    if (link)
        connect(m_updateCheck, &UpdateCheck::newerVersion, link, &UpdateLink::announce);
    connect(m_updateCheck, &UpdateCheck::answerMalformed, this, [this] {
        if (m_prompts)
            m_prompts->information(QStringLiteral("软件信息检测异常"), UserPrompts::defaultTitle());
    });
    // The answer arrives between two events of the UI thread, never inside a command: the window
    // closes as if the user had closed it.
    connect(
        m_updateCheck, &UpdateCheck::quitRequested, this, [this] { m_quit(); }, Qt::QueuedConnection);
    m_updateCheck->start();
}

void WebPanels::loadSidePanelAfterFirstPaint(QWidget *host, QWidget *gridViewport, const SourceGrid *grid)
{
    if (!host || m_sidePanel || m_panelHost || qEnvironmentVariableIsSet(kNoPanelVariable))
        return;
    m_panelHost = host;
    m_grid = grid;
    // A hidden or missing viewport gives no first paint to wait for, so the panel is made on the
    // next turn of the event loop instead.
    if (!gridViewport || !gridViewport->isVisible()) {
        QTimer::singleShot(0, this, &WebPanels::createSidePanel);
        return;
    }
    m_gridViewport = gridViewport;
    gridViewport->installEventFilter(this);
}

bool WebPanels::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_gridViewport && event->type() == QEvent::Paint) {
        // The filter is removed at the first paint, so later paints schedule nothing more.
        m_gridViewport->removeEventFilter(this);
        // After this paint has reached the screen.
        QTimer::singleShot(0, this, &WebPanels::createSidePanel);
    }
    return QObject::eventFilter(watched, event);
}

void WebPanels::createSidePanel()
{
    // The host is a QPointer: if it was destroyed before the queued call ran, no panel is made. A
    // second queued call finds the panel already there.
    if (!m_panelHost || m_sidePanel)
        return;
    m_sidePanel = new SidePanel(m_pages.ad, m_grid, m_panelHost);
    auto *layout = new QVBoxLayout(m_panelHost);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_sidePanel);
    m_sidePanel->show();
    emit sidePanelCreated();
}
