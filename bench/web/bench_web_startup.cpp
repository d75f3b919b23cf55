// Starts the main window on a store (SHUXIA_HOME) and prints, in milliseconds, when the grid was
// first painted with its rows and when the side panel had loaded, then the resident memory of the
// program and of the browser engine's helper processes after a rest. SHUXIA_BENCH_LAUNCH_NS is
// the wall clock (ns) at which the script launched this process, so library loading counts too.
#include "app/main_window.h"
#include "store/ui/source_grid.h"
#include "store/ui/source_grid_view.h"
#include "web/ui/side_panel.h"
#include "web/ui/web_panels.h"
#include "web/web_environment.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

constexpr int kRestMs = 5'000;

qint64 sinceLaunchMs()
{
    const qint64 launch = qEnvironmentVariable("SHUXIA_BENCH_LAUNCH_NS").toLongLong();
    const auto now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return launch > 0 ? (now - launch) / 1'000'000 : -1;
}

// Resident kB of one process, 0 when it is gone.
qint64 residentKb(const QString &pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

QString parentOf(const QString &pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("PPid:"))
            return QString::fromLatin1(line.mid(5).trimmed());
    }
    return {};
}

// Resident kB of every descendant of this process (the browser engine's helpers).
qint64 descendantsKb()
{
    QStringList family{QString::number(::getpid())};
    qint64 total = 0;
    bool grew = true;
    const QStringList all = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    while (grew) {
        grew = false;
        for (const QString &pid : all) {
            if (!pid.front().isDigit() || family.contains(pid) || !family.contains(parentOf(pid)))
                continue;
            family << pid;
            total += residentKb(pid);
            grew = true;
        }
    }
    return total;
}

class FirstGridPaint : public QObject
{
public:
    FirstGridPaint(const SourceGrid *grid, QElapsedTimer &sinceMain)
        : m_grid(grid)
        , m_sinceMain(sinceMain)
    {
    }
    qint64 launchMs = -1;
    qint64 mainMs = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && mainMs < 0 && m_grid->rowCount() > 0) {
            mainMs = m_sinceMain.elapsed();
            launchMs = sinceLaunchMs();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const SourceGrid *m_grid;
    QElapsedTimer &m_sinceMain;
};

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    prepareWebEngineEnvironment();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const bool panel = !qEnvironmentVariableIsSet(WebPanels::kNoPanelVariable);

    MainWindow window;
    // Start-up shows the window; its first paint comes from the event loop below.
    window.StartUp();
    auto *watcher = new FirstGridPaint(window.grid(), sinceMain);
    watcher->setParent(&window);
    window.gridView()->viewport()->installEventFilter(watcher);

    qint64 panelMs = -1;
    if (panel && window.webPanels()) {
        QObject::connect(window.webPanels(), &WebPanels::sidePanelCreated, &window, [&] {
            QObject::connect(window.webPanels()->sidePanel(), &QWebEngineView::loadFinished, &window, [&] {
                if (panelMs < 0)
                    panelMs = sinceMain.elapsed();
            });
        });
    }
    QTimer::singleShot(kRestMs, &app, [&] {
        std::printf("panel=%s rows=%d grid_painted_ms=%lld (from launch %lld) panel_loaded_ms=%lld rss_mb=%.1f "
                    "helpers_rss_mb=%.1f\n",
                    panel ? "on " : "off", window.grid()->rowCount(), watcher->mainMs, watcher->launchMs, panelMs,
                    residentKb(QString::number(::getpid())) / 1024.0, descendantsKb() / 1024.0);
        std::fflush(stdout);
        std::_Exit(0);
    });
    return app.exec();
}
