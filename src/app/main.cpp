#include "app/launch_files.h"
#include "app/main_window.h"
#include "base/heap_tuning.h"
#include "base/ui/kit_start.h"
#include "web/web_environment.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    useHugePagesForHeap();
    limitThreadHeaps(); // check runs: hundreds of players, each with threads of its own
    prepareWebEngineEnvironment();
    // The web engine shares its OpenGL contexts with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("shuxia"));
    QString error;
    if (!KitStart::installQtTranslations(QLocale::system(), &error))
        std::fprintf(stderr, "shuxia: %s\n", qPrintable(error));
    QApplication::setFont(KitStart::defaultFont());
    MainWindow window;
    // Files named on the command line (a double click in a file manager) arrive like a drop,
    // once the window is up and only when the store opened.
    if (window.StartUp()) {
        const QStringList files = launchFiles(QApplication::arguments().mid(1));
        if (!files.isEmpty())
            QMetaObject::invokeMethod(
                &window, [&window, files] { window.openDroppedFiles(files); }, Qt::QueuedConnection);
    }
    app.exec();
    window.ShutDown();
    // Workers still running (checks, exports) end with the process; nothing waits for them.
    std::_Exit(0);
}
