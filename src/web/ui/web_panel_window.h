#pragma once

#include <QPixmap>
#include <QSize>
#include <QUrl>
#include <QWebEngineView>
#include <QWidget>

// A browser that never opens a window of its own for a pop-up: the page's new window is loaded
// into the catcher browser instead.
class PopupCatchingView : public QWebEngineView
{
    Q_OBJECT
public:
    PopupCatchingView(QWebEngineView *catcher, QWidget *parent);

protected:
    QWebEngineView *createWindow(QWebEnginePage::WebWindowType type) override;

private:
    QWebEngineView *m_catcher;
};

// The window of the two web buttons: page 1 the live-TV page, page 2 the DJ player. A second,
// tiny browser catches the pages' pop-ups and is emptied after every finished load.
class WebPanelWindow : public QWidget
{
    Q_OBJECT
public:
    inline static const QString kMainBrowserName = QStringLiteral("互联网浏览器1");
    inline static const QString kPopupBrowserName = QStringLiteral("互联网浏览器2");
    static constexpr int kBrowserLeft = 7;
    static constexpr int kBrowserTop = 35;
    static constexpr int kExtraWidth = 18;
    static constexpr int kExtraHeight = 44;

    static QString caption(int page);
    static QSize browserSize(int page);

    // address: the page to show; empty shows the built-in page.
    WebPanelWindow(int page, const QUrl &address, QWidget *parent = nullptr);

    int page() const { return m_page; }
    QWebEngineView *mainBrowser() const { return m_main; }
    QWebEngineView *popupBrowser() const { return m_popup; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_page;
    QPixmap m_frame;
    QWebEngineView *m_popup = nullptr;
    PopupCatchingView *m_main = nullptr;
};
