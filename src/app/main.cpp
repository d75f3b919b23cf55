#include "base/heap_tuning.h"
#include "app/main_window.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char **argv)
{
    useHugePagesForHeap();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("shuxia"));
    MainWindow window;
    window.StartUp();
    app.exec();
    window.ShutDown();
    // Workers still running (checks, exports) end with the process; nothing waits for them.
    std::_Exit(0);
}
