// The Jet reader from any file bytes: it reads the table or says why not, and every row it gives
// has one value per column.
#include "exchange/jet_file.h"
#include "fuzz_check.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    static const QString path = dir.path() + QStringLiteral("/old.mdb");
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size));
    }
    JetTable table;
    QString error;
    if (!readJetTable(path, QStringLiteral("电视直播源"), table, &error)) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    FUZZ_CHECK(!table.columns.isEmpty());
    for (const auto &row : table.rows)
        FUZZ_CHECK(row.size() == size_t(table.columns.size()));
    return 0;
}
