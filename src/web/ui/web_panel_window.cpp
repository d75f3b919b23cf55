/*
 * Builds the stand-alone window for one of two web pages: a fixed-size frame around a main
 * browser, plus a 40×16 child browser. The main browser hands every window its page asks for to
 * that child browser. Each finished load of the main page blanks the child again.
 */
#include "web/ui/web_panel_window.h"

#include "web/local_pages.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

PopupCatchingView::PopupCatchingView(QWebEngineView *catcher, QWidget *parent)
    : QWebEngineView(parent)
    , m_catcher(catcher)
{
}

QWebEngineView *PopupCatchingView::createWindow(QWebEnginePage::WebWindowType)
{
    return m_catcher;
}

QString WebPanelWindow::caption(int page)
{
    // Any page number other than 2 gets page 1's caption, and page 1's size below.
    return page == 2 ? QStringLiteral("DJ播放器") : QStringLiteral("电视直播");
}

QSize WebPanelWindow::browserSize(int page)
{
    return page == 2 ? QSize(1000, 650) : QSize(797, 486);
}

WebPanelWindow::WebPanelWindow(int page, const QUrl &address, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_page(page == 2 ? 2 : 1)
    , m_frame(QStringLiteral(":/shuxia/frame.jpg"))
{
    setObjectName(QStringLiteral("WebPanelWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Only the main window's close ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(caption(m_page));

    m_popup = new QWebEngineView(this);
    m_popup->setObjectName(kPopupBrowserName);
    m_popup->setGeometry(216, 8, 40, 16);
    m_main = new PopupCatchingView(m_popup, this);
    m_main->setObjectName(kMainBrowserName);
    const QSize browser = browserSize(m_page);
    m_main->setGeometry(kBrowserLeft, kBrowserTop, browser.width(), browser.height());
    // Whatever a pop-up loaded is dropped once the main page has loaded again.
    connect(m_main, &QWebEngineView::loadFinished, m_popup,
            [this] { m_popup->setUrl(QUrl(QStringLiteral("about:blank"))); });

    if (address.isEmpty())
        m_main->setHtml(LocalPages::webWindowPage(m_page), QUrl(QStringLiteral("about:blank")));
    else
        m_main->setUrl(address);

    // The window is the browser plus the frame margins. Page 1 gives 797+18 by 486+44, which is
    // 815×530, and page 2 gives 1018×694. The size is fixed, then centred on the primary screen's
    // available area when a screen exists.
    setFixedSize(browser.width() + kExtraWidth, browser.height() + kExtraHeight);
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void WebPanelWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The frame image is stretched over the whole window. If it could not be loaded, a plain
    // colour fills the window instead.
    if (!m_frame.isNull())
        painter.drawPixmap(rect(), m_frame);
    else
        painter.fillRect(rect(), QColor(27, 45, 79));
}
