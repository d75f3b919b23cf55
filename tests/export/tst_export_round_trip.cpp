// Catches an export whose file does not read back through the import as the same sources:
// lost or mangled Chinese, emoji or characters outside GBK, cut long cells, or broken line ends.
#include "base/status_line.h"
#include "export/text_export.h"
#include "import/add_time.h"
#include "import/preview_encoding.h"
#include "import/text_import.h"
#include "store/source_store.h"
#include "temp_store.h"

#include <QFile>
#include <QtTest>

class TestExportRoundTrip : public QObject
{
    Q_OBJECT
private slots:
    void exportedListImportsUnchanged();
};

void TestExportRoundTrip::exportedListImportsUnchanged()
{
    std::vector<SourceRow> rows;
    auto add = [&rows](const QString &name, const QString &url) {
        SourceRow row;
        row.record.id = qint64(rows.size()) + 1;
        row.record.name = name;
        row.record.url = url;
        rows.push_back(row);
    };
    // This URL has a non-ASCII path and a query holding & that must come back unchanged.
    add(QStringLiteral("中央电视台综合频道"), QStringLiteral("http://127.0.0.1/直播/1.m3u8?a=1&b=2"));
    // The name mixes emoji, Latin and Greek letters, and a character outside the BMP that needs a
    // surrogate pair in QString.
    add(QStringLiteral("📺 体育 ⚽ ñ ß Ω 𠀀"), QStringLiteral("rtmp://127.0.0.1/live/🎬"));
    add(QString(10000, QChar(u'频')), QStringLiteral("http://127.0.0.1/") + QString(9983, QChar(u'a')));
    add(QStringLiteral("\"引号\" 台"), QStringLiteral("rtsp://127.0.0.1:554/x"));

    TempStore store;
    StatusLine status;
    TextExport::ExportJob job;
    job.lines = TextExport::takeLines(rows, ExportRowFilter::All);
    // The chosen name has no extension, so the export writes list.txt.
    job.chosenName = store.dir.filePath(QStringLiteral("list"));
    job.separator = QStringLiteral(",");
    job.suffix = QStringLiteral("txt");
    QVERIFY(TextExport::ExportTextSources(job, status));

    QFile file(store.dir.filePath(QStringLiteral("list.txt")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = Utf8View(file.readAll());
    // The file goes back through the normal text import path, with UTF-8 decoding and the system
    // clock for add times.
    const TextImportResult result = ImportTextSources(text, store.path, status, &systemClock);
    QVERIFY2(result.stored, qPrintable(result.error));
    QCOMPARE(result.accepted, int(rows.size()));

    std::vector<SourceRow> imported;
    QVERIFY(SourceStore::readAll(store.connection, imported));
    QCOMPARE(imported.size(), rows.size());
    // Rows are compared by position, so the import must keep the file's order.
    for (size_t i = 0; i < rows.size(); ++i) {
        QCOMPARE(imported[i].record.name, rows[i].record.name);
        QCOMPARE(imported[i].record.url, rows[i].record.url);
    }
}

QTEST_GUILESS_MAIN(TestExportRoundTrip)
#include "tst_export_round_trip.moc"
