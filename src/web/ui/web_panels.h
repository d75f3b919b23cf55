#pragma once

#include "web/update_check.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class RetryClock;
class SidePanel;
class SourceGrid;
class UpdateLink;
class UserPrompts;
class WebPanelWindow;

// The web side of the main window: the web window of the two buttons (one at most), the update
// check and its label, and the side panel that loads once the grid has been painted.
class WebPanels : public QObject
{
    Q_OBJECT
public:
    // Set to any value, the side panel is left empty (tests, start-up measurements).
    inline static const char *const kNoPanelVariable = "SHUXIA_NO_WEB_PANEL";

    struct Pages
    {
        QUrl ad;
        QUrl liveTv;
        QUrl dj;
    };
    static Pages builtPages(); // the addresses set at build time
    static UpdateCheck::Config builtUpdateConfig();

    WebPanels(QWidget *mainWindow, UserPrompts *prompts, Pages pages = builtPages());

    // The click of "电视直播" (page 1) or "DJ播放器" (page 2). An open window only comes to the
    // front, whichever button was clicked.
    void OpenWebPanel(int page);
    WebPanelWindow *window() const;

    // Starts the update check; its outcomes reach the label, a message box, or the window's close.
    void startUpdateCheck(UpdateLink *link, UpdateCheck::Config config = builtUpdateConfig(),
                          RetryClock *clock = nullptr);
    UpdateCheck *updateCheck() const { return m_updateCheck; }
    // How the program ends when the service asks for it; by default the main window is closed.
    void setQuitHandler(std::function<void()> quit) { m_quit = std::move(quit); }

    // Puts the side panel into host once gridViewport has painted for the first time.
    void loadSidePanelAfterFirstPaint(QWidget *host, QWidget *gridViewport, const SourceGrid *grid);
    SidePanel *sidePanel() const { return m_sidePanel; }

signals:
    void sidePanelCreated();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createSidePanel();

    QWidget *m_mainWindow;
    UserPrompts *m_prompts;
    Pages m_pages;
    QPointer<WebPanelWindow> m_window;
    UpdateCheck *m_updateCheck = nullptr;
    std::function<void()> m_quit;
    QPointer<QWidget> m_panelHost;
    QPointer<QWidget> m_gridViewport;
    const SourceGrid *m_grid = nullptr;
    SidePanel *m_sidePanel = nullptr;
};
