/*
 * Builds and runs the main window. The constructor points the shared AppContext at objects the
 * window owns. StartUp then loads settings, starts the subsystems, lays out the grid, command bar
 * and web panels, registers commands, shows the window, opens or creates the store, and starts the
 * first grid load. Key presses, the tick-all box, drops and command-line files are routed into
 * AppContext commands and callbacks. ShutDown does its work once, whether it is reached from the
 * destructor, the close event or main, and finishes the store writer before the connection closes.
 */
#include "app/main_window.h"

#include "app/command_bar.h"
#include "app/command_wiring.h"
#include "base/program_paths.h"
#include "base/stored_text.h"
#include "base/ui/dialog_prompts.h"
#include "base/ui/settings_window.h"
#include "base/ui/status_label.h"
#include "exchange/jet_store_conversion.h"
#include "store/source_store.h"
#include "store/store_lock.h"
#include "store/ui/grid_reload.h"
#include "store/ui/source_grid.h"
#include "store/ui/source_grid_view.h"
#include "store/ui/store_writes.h"
#include "web/ui/update_link.h"
#include "web/ui/web_panels.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QUrl>

namespace {

// The grid's rectangle in window pixels. The status label hangs under it at y = 66 + 497 - 2 = 561
// and takes its left edge and width, so moving the grid moves the status area too.
constexpr int kGridLeft = 10, kGridTop = 66, kGridWidth = 753, kGridHeight = 497;

} // namespace

MainWindow::MainWindow(UserPrompts *prompts, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint)
{
    // With no prompts given, the window makes real dialogs and owns them in m_ownPrompts. An
    // object passed in by the caller is only borrowed.
    if (!prompts) {
        m_ownPrompts = std::make_unique<DialogPrompts>();
        prompts = m_ownPrompts.get();
    }
    // The context holds pointers into this window's own members, and reloadGrid captures this, so
    // the context is only usable while the window exists.
    m_context.settings = &m_settings;
    m_context.statusLine = &m_statusLine;
    m_context.mainConnection = &m_connection;
    m_context.storePath = ProgramPaths::databasePath();
    m_context.checkState = &m_checkState;
    m_context.prompts = prompts;
    m_context.mainWindow = this;
    m_context.reloadGrid = [this] { ReloadSourceGrid(m_context); };
    setObjectName(QStringLiteral("MainWindow"));
    setFixedSize(kWidth, kHeight);
}

MainWindow::~MainWindow()
{
    // ShutDown returns at once if closeEvent or main already ran it, so this call does no second
    // shutdown.
    ShutDown();
}

void MainWindow::buildLayout()
{
    // m_context.grid and gridView stay null until this point. Anything that reaches them through
    // the context must run after buildLayout.
    m_grid = new SourceGrid(m_settings, this);
    m_grid->setEditWriter(StoreWrites::editWriter(m_context));
    m_gridView = new SourceGridView(this);
    m_gridView->setGeometry(kGridLeft, kGridTop, kGridWidth, kGridHeight);
    m_gridView->setSourceGrid(m_grid);
    m_context.grid = m_grid;
    m_context.gridView = m_gridView;
    connect(m_gridView, &SourceGridView::keyCommand, this, &MainWindow::KeyCommand);
    // m_commandBar is created in StartUp only after buildLayout. The lambda reads it when a
    // right-click arrives, not when the connection is made.
    connect(m_gridView, &SourceGridView::rowMenuRequested, this,
            [this] { m_commandBar->ShowCommandMenu(CommandMenu::kContext); });

    m_tickAll = new QCheckBox(this);
    m_tickAll->setObjectName(QStringLiteral("表格_选择框1"));
    m_tickAll->setGeometry(14, 71, 13, 13);
    connect(m_tickAll, &QCheckBox::clicked, this, &MainWindow::TickAllToggle);
    // The box is unchecked on every reload. TickAllToggle never reads its state, so the box and
    // the rows' ticks can disagree.
    connect(m_grid, &SourceGrid::reloaded, m_tickAll, [this] { m_tickAll->setChecked(false); });

    // The probe plays into this panel; it lies under the advertisement panel.
    m_probePanel = new QWidget(this);
    m_probePanel->setObjectName(QStringLiteral("检测播放板"));
    m_probePanel->setGeometry(776, 152, 200, 120);
    // Gives the probe panel a native window handle of its own, so the probe player has a surface
    // to play into.
    m_probePanel->setAttribute(Qt::WA_NativeWindow);
    m_context.probePanel = m_probePanel;

    m_adPanel = new QFrame(this);
    m_adPanel->setObjectName(QStringLiteral("互联网浏览器1"));
    m_adPanel->setGeometry(762, 66, 273, 497);
    m_adPanel->setStyleSheet(QStringLiteral("QFrame#互联网浏览器1 { background: rgba(255, 255, 255, 40); }"));
    // The probe panel (x 776 to 976, y 152 to 272) lies inside this panel (x 762 to 1035, y 66 to
    // 563). Raising this panel keeps the probe panel hidden under it.
    m_adPanel->raise();
}

void MainWindow::createStatusArea()
{
    m_statusLabel = new StatusLabel(this);
    m_statusLabel->setGeometry(kGridLeft, kGridTop + kGridHeight - 2, kGridWidth, 25);
    m_statusLabel->show();
    connect(&m_statusLine, &StatusLine::textChanged, m_statusLabel,
            [this] { m_statusLabel->setText(m_statusLine.text()); });

    m_updateLink = new UpdateLink(this);
    // x = 10 + 753 + 170 = 933. The progress bar placed below starts at 10 + 753 + 7 = 770 and is
    // 156 wide, ending at 926, so the link sits just to its right on the same row.
    m_updateLink->move(m_statusLabel->x() + m_statusLabel->width() + 170, m_statusLabel->y());
    m_updateLink->show();

    auto *progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("CheckProgress"));
    progress->setGeometry(m_statusLabel->x() + m_statusLabel->width() + 7, m_statusLabel->y() + 4, 156, 17);
    progress->setTextVisible(true);
    progress->hide();
    // The bar starts hidden. Other code reaches it only through m_context.progressBar.
    m_context.progressBar = progress;
}

void MainWindow::registerOwnCommands()
{
    // The ini path is read once and captured by each of the three commands, so every settings page
    // saves to the same file.
    const QString ini = ProgramPaths::iniPath();
    CommandRegistry &commands = m_context.commands;
    commands.add(CommandId::SettingsCheck, [this, ini] { OpenSettings(m_settings, ini, SettingsPage::Check, this); });
    commands.add(CommandId::SettingsExport,
                 [this, ini] { OpenSettings(m_settings, ini, SettingsPage::ExportFormat, this); });
    commands.add(CommandId::SettingsPlayer, [this, ini] { OpenSettings(m_settings, ini, SettingsPage::Player, this); });
}

bool MainWindow::StartUp()
{
    // If the image fails to load, m_frame stays null and paintEvent fills the window with a solid
    // colour instead.
    m_frame.load(QStringLiteral(":/shuxia/frame.jpg"));
    loadSettings(m_settings, ProgramPaths::iniPath());
    initSubsystems(m_context);
    QCoreApplication::processEvents();
    setWindowTitle(StoredText::windowCaption());
    buildLayout();
    m_commandBar = new CommandBar(m_context, this);
    connect(m_commandBar, &CommandBar::reloadRequested, this, [this] { ReloadSourceGrid(m_context); });
    m_web = new WebPanels(this, m_context.prompts);
    connect(m_commandBar, &CommandBar::webPageRequested, m_web, &WebPanels::OpenWebPanel);
    registerOwnCommands();
    // Runs after initSubsystems. Among other things it sets the jobs source on the check
    // controller that the checking engine provides.
    registerSubsystemCommands(m_context);
    show();

    const QString path = m_context.storePath;
    // A missing store is first written from the template, so the conversion check and the open
    // below always have a file to work on.
    if (!QFileInfo::exists(path)) {
        SourceStore::writeTemplate(path);
        QCoreApplication::processEvents();
    }
    // A store left by an older installation in the Jet format becomes an SQLite store first.
    const JetStoreConversion::Result conversion = JetStoreConversion::convertIfJet(path);
    // The store is opened only when conversion reported no error. A conversion error is shown in
    // place of an open error.
    const QString error = conversion.error.isEmpty() ? SourceStore::openStore(m_connection, path) : conversion.error;
    if (!error.isEmpty()) {
        m_context.prompts->information(
            QStringLiteral("数据库连接失败 请重新打开软件重试！(数据库失败程序是无法使用的。) 错误信息:") + error,
            UserPrompts::defaultTitle());
        // On failure the window stays shown but gets no drop target, status area or grid load.
        // main then skips the command-line files, and ShutDown still runs later.
        return false;
    }
    // The rows can be shown, but nothing done to them would last: said once, before any work.
    if (SourceStore::isReadOnly(m_connection))
        m_context.prompts->information(
            QStringLiteral("节目源数据库是只读的 检测结果和修改都无法保存！请检查文件的写入权限: ")
                + QDir::toNativeSeparators(path),
            UserPrompts::defaultTitle());
    // A wait for another program (shuxia-cli) on the store is told on the status line.
    StoreLock::setReporter([this](const QString &line) { m_statusLine.setText(line); });
    // If the writer does not start, m_context.storeWriter is not set here, and code using the
    // context has no writer to use.
    if (m_storeWriter.start(path))
        m_context.storeWriter = &m_storeWriter;
    // Drops are accepted only from here on, after the store opened. openDroppedFiles checks
    // acceptDrops for the same reason.
    setAcceptDrops(true);
    createStatusArea();
    m_web->startUpdateCheck(m_updateLink);
    // Marks that no run is active (stopRequested is 1) before the first reload and before any
    // check can start.
    m_checkState.stopRequested = 1;
    ReloadSourceGrid(m_context);
    // The browser engine is heavy: the side panel comes once the grid is on the screen.
    m_web->loadSidePanelAfterFirstPaint(m_adPanel, m_gridView->viewport(), m_grid);
    // The conversion notice is set after the first reload has been started, and only when a Jet
    // store was actually converted.
    if (conversion.converted)
        m_statusLine.setText(JetStoreConversion::statusText(conversion));
    return true;
}

void MainWindow::ShutDown()
{
    // Once-only guard. It keeps the store writer and connection from being finished twice when the
    // close event, main and the destructor all call ShutDown.
    if (m_shutDown)
        return;
    m_shutDown = true;
    // Clears the reporter so that later waits on the store lock no longer write to this window's
    // status line.
    StoreLock::setReporter({});
    // Edits and removals the user made must land before the process ends.
    m_storeWriter.finish();
    // Clears the context's pointer so nothing reached through the context uses the finished
    // writer.
    m_context.storeWriter = nullptr;
    if (m_connection.IsOpen())
        m_connection.Close();
    // releaseEngine is a callback that some subsystem may set in the context; it runs only when
    // one was set.
    if (m_context.releaseEngine)
        m_context.releaseEngine();
}

void MainWindow::KeyCommand(int key)
{
    // Reached both from the grid view's keyCommand signal and from keyPressEvent. Delete runs the
    // same command as the delete-ticked menu item, and keys other than F5 and Delete do nothing.
    if (key == Qt::Key_F5)
        ReloadSourceGrid(m_context);
    else if (key == Qt::Key_Delete)
        m_context.commands.run(CommandId::DeleteTicked);
}

void MainWindow::TickAllToggle()
{
    // Every click inverts every row, whatever the box shows.
    m_statusLine.setText(QStringLiteral("更改选择项中.."));
    // Each call flips every row's tick, whatever the box shows. Two clicks restore the original
    // ticks, and the status line shows a text before and after the pass.
    m_grid->invertAllTicks();
    m_statusLine.setText(QStringLiteral("选择项更改完成！"));
}

void MainWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_frame.isNull())
        painter.drawPixmap(rect(), m_frame);
    else
        painter.fillRect(rect(), QColor(27, 45, 79));
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // Only F5 and Delete are handled here. Every other key goes to QWidget's own handling.
    if (event->key() == Qt::Key_F5 || event->key() == Qt::Key_Delete) {
        KeyCommand(event->key());
        return;
    }
    QWidget::keyPressEvent(event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // Drags that carry no URLs are left unaccepted, so the window refuses them.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    QStringList paths;
    // Non-local URLs are dropped without notice. The drop is still accepted when none remain, and
    // openDroppedFiles then ignores the empty list.
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    event->acceptProposedAction();
    openDroppedFiles(paths);
}

// Dropped files go to the filesDropped callback in the context. When that callback is unset, or
// the list is empty, the files are ignored.
void MainWindow::openDroppedFiles(const QStringList &paths)
{
    // Without an open store the window is no drop target.
    if (!paths.isEmpty() && acceptDrops() && m_context.filesDropped)
        m_context.filesDropped(paths);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Shuts down before the event is accepted, so the store writer finishes while the window still
    // exists. main's later ShutDown call returns at once.
    ShutDown();
    event->accept();
}
