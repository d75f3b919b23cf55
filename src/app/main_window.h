#pragma once

#include "base/check_state.h"
#include "base/settings.h"
#include "base/status_line.h"
#include "base/ui/app_context.h"
#include "store/db_connection.h"
#include "store/store_writer.h"

#include <QPixmap>
#include <QWidget>

#include <memory>

class CommandBar;
class QCheckBox;
class QFrame;
class QLabel;
class SourceGrid;
class SourceGridView;
class StatusLabel;
class UpdateLink;
class UserPrompts;
class WebPanels;

// The one main window. Owns the program-wide objects and brings them up in a fixed order:
// settings, checking engine, caption, grid, command bar, window shown, store, drop target, status
// line, first list load.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 1045;
    static constexpr int kHeight = 589;

    // prompts: the dialog seam (null: the real dialogs). Paths come from ProgramPaths.
    explicit MainWindow(UserPrompts *prompts = nullptr, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Runs the start-up steps; shows the window. False when the store could not be opened.
    bool StartUp();
    void ShutDown();

    AppContext &context() { return m_context; }
    CommandBar *commandBar() const { return m_commandBar; }
    SourceGridView *gridView() const { return m_gridView; }
    SourceGrid *grid() const { return m_grid; }
    WebPanels *webPanels() const { return m_web; }
    QCheckBox *tickAllBox() const { return m_tickAll; }
    bool storeOpen() const { return m_connection.IsOpen(); }

    void KeyCommand(int key);
    void TickAllToggle();
    // Files handed over by a drop or by the command line; they go where dropped files go.
    void openDroppedFiles(const QStringList &paths);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildLayout();
    void createStatusArea();
    void registerOwnCommands();

    Settings m_settings;
    StatusLine m_statusLine;
    DbConnection m_connection;
    CheckState m_checkState;
    std::unique_ptr<UserPrompts> m_ownPrompts;
    AppContext m_context;
    StoreWriter m_storeWriter; // after m_context: gone before it, with the outcomes still queued
    QPixmap m_frame;
    SourceGrid *m_grid = nullptr;
    SourceGridView *m_gridView = nullptr;
    QCheckBox *m_tickAll = nullptr;
    QFrame *m_adPanel = nullptr;
    QWidget *m_probePanel = nullptr;
    StatusLabel *m_statusLabel = nullptr;
    UpdateLink *m_updateLink = nullptr;
    WebPanels *m_web = nullptr;
    CommandBar *m_commandBar = nullptr;
    bool m_shutDown = false;
};
