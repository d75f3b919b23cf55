// Catches an extension rule that depends on letter case, takes a folder's dot for the file's,
// lets a drop of several files through, or sends a file of another kind to the import.
#include "import/import_road.h"

#include <QtTest>

// Registering ImportRoad as a metatype is what lets it serve as a column type in the QTest data
// tables below. Without it, addColumn<ImportRoad> cannot be built.
Q_DECLARE_METATYPE(ImportRoad)

class TestImportRoad : public QObject
{
    Q_OBJECT
private slots:
    void chosen_data();
    void chosen();
    void dropped_data();
    void dropped();
};

// For a chosen file, the expected extension keeps its dot and its original letter case. The road
// depends only on the letters, so "LIST.TXT" and "list.txt" both lead to TextList.
void TestImportRoad::chosen_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<ImportRoad>("road");

    QTest::newRow("txt") << "/home/u/list.txt"
                         << ".txt" << ImportRoad::TextList;
    QTest::newRow("upper TXT") << "/home/u/LIST.TXT"
                               << ".TXT" << ImportRoad::TextList;
    QTest::newRow("mixed Tv") << "/home/u/list.Tv"
                              << ".Tv" << ImportRoad::TextList;
    QTest::newRow("lsx") << "/home/u/list.lsx"
                         << ".lsx" << ImportRoad::ExchangeFile;
    QTest::newRow("LSX") << "/home/u/list.LSX"
                         << ".LSX" << ImportRoad::ExchangeFile;
    QTest::newRow("m3u playlist") << "/home/u/list.m3u"
                                  << ".m3u" << ImportRoad::TextList;
    QTest::newRow("upper M3U8 playlist") << "/home/u/list.M3U8"
                                         << ".M3U8" << ImportRoad::TextList;
    QTest::newRow("other") << "/home/u/list.json"
                           << ".json" << ImportRoad::None;
    // Only the last suffix counts. In "list.txt.bak" the extension is ".bak", so the row expects
    // None even though ".txt" appears in the name.
    QTest::newRow("txt inside name") << "/home/u/list.txt.bak"
                                     << ".bak" << ImportRoad::None;
    QTest::newRow("no dot") << "/home/u/list"
                            << "" << ImportRoad::None;
    // A dot in a folder name does not give the file an extension. "/home/a.txt/list" yields an
    // empty extension and no road.
    QTest::newRow("dot only in folder") << "/home/a.txt/list"
                                        << "" << ImportRoad::None;
    // A blank after the last dot means there is no extension. "list.t xt" therefore yields ""
    // rather than ".t xt".
    QTest::newRow("blank after last dot") << "/home/u/list.t xt"
                                          << "" << ImportRoad::None;
    QTest::newRow("blank before the dot") << "/home/u/my list.txt"
                                          << ".txt" << ImportRoad::TextList;
    QTest::newRow("chinese name") << "/home/u/直播源.txt"
                                  << ".txt" << ImportRoad::TextList;
    // A cancelled file dialog hands over an empty path, which must give an empty extension and the
    // None road.
    QTest::newRow("empty (cancelled dialog)") << ""
                                              << "" << ImportRoad::None;
}

// Each row checks the extension and the road taken from the same path, so both functions have to
// agree on every case listed above.
void TestImportRoad::chosen()
{
    QFETCH(QString, path);
    QFETCH(QString, extension);
    QFETCH(ImportRoad, road);
    QCOMPARE(ChosenFileExtension(path), extension);
    QCOMPARE(RoadOfChosenFile(path), road);
}

// The dropped-file extension carries no leading dot. As the rows show, it is whatever follows the
// last dot anywhere in the path, or the whole path when there is no dot at all.
void TestImportRoad::dropped_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<ImportRoad>("road");

    QTest::newRow("one txt") << 1 << "/home/u/list.txt"
                             << "txt" << ImportRoad::TextList;
    QTest::newRow("one TV") << 1 << "/home/u/list.TV"
                            << "TV" << ImportRoad::TextList;
    QTest::newRow("one lsx") << 1 << "/home/u/list.lsx"
                             << "lsx" << ImportRoad::ExchangeFile;
    // Dropping more than one file gives None, even when the extension would be accepted for a
    // single file.
    QTest::newRow("two txt") << 2 << "/home/u/list.txt"
                             << "txt" << ImportRoad::None;
    QTest::newRow("two lsx") << 2 << "/home/u/list.LSX"
                             << "LSX" << ImportRoad::None;
    QTest::newRow("no dot anywhere") << 1 << "/home/u/list"
                                     << "/home/u/list" << ImportRoad::None;
    // The extension text here runs into the folder part ("b/list"), and the expected road for such
    // text is None.
    QTest::newRow("dot in folder") << 1 << "/home/a.b/list"
                                   << "b/list" << ImportRoad::None;
    // Although the text "txt/list" starts with "txt", it must not be taken as a text list.
    QTest::newRow("folder named txt") << 1 << "/home/a.txt/list"
                                      << "txt/list" << ImportRoad::None;
    QTest::newRow("one m3u8") << 1 << "/home/u/list.m3u8"
                              << "m3u8" << ImportRoad::TextList;
    QTest::newRow("two m3u") << 2 << "/home/u/list.m3u"
                             << "m3u" << ImportRoad::None;
    QTest::newRow("other") << 1 << "/home/u/list.json"
                           << "json" << ImportRoad::None;
}

void TestImportRoad::dropped()
{
    QFETCH(int, count);
    QFETCH(QString, path);
    QFETCH(QString, extension);
    QFETCH(ImportRoad, road);
    QCOMPARE(DroppedFileExtension(path), extension);
    // The road is computed from the extension text rather than from the path, so this checks how
    // RoadOfDroppedFile treats whatever DroppedFileExtension returns.
    QCOMPARE(RoadOfDroppedFile(count, DroppedFileExtension(path)), road);
}

QTEST_GUILESS_MAIN(TestImportRoad)
#include "tst_import_road.moc"
