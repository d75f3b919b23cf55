// Imports a source list into a store the way 确定导入 does after the UTF-8 view: the file's bytes
// are read whole, decoded, let go, and the text goes through ImportTextSources.
// Usage: bench_import LIST STORE   (prints read_ms, import_ms and the count)
#include "base/status_line.h"
#include "import/add_time.h"
#include "import/pending_import_bytes.h"
#include "import/preview_encoding.h"
#include "import/text_import.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: bench_import LIST STORE\n");
        return 2;
    }
    QElapsedTimer clock;
    clock.start();
    PendingImportBytes pending;
    {
        QFile file(args[1]);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        pending.set(file.readAll());
    }
    QString text = Utf8View(pending.bytes());
    pending.clear();
    const qint64 readMs = clock.restart();

    StatusLine status;
    const TextImportResult result = ImportTextSources(text, args[2], status, systemClock);
    const qint64 importMs = clock.elapsed();
    std::printf("read_ms %lld import_ms %lld accepted %d stored %d\n", static_cast<long long>(readMs),
                static_cast<long long>(importMs), result.accepted, int(result.stored));
    return result.stored ? 0 : 1;
}
