// Catches a program folder that ignores SHUXIA_HOME, writes beside a read-only executable (an
// installed package) or falls back to a folder that is never created.
#include "base/program_paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

// Checks how the program folder is chosen from the home variable's value, the executable's folder
// and a fallback, and where the per-user fallback lies.
class TestProgramPaths : public QObject
{
    Q_OBJECT
private slots:
    void homeVariableWins();
    void writableExecutableFolderIsUsed();
    void unusableExecutableFolderFallsBack_data();
    void unusableExecutableFolderFallsBack();
    void fallbackIsUnderTheUsersDataFolder();
};

void TestProgramPaths::homeVariableWins()
{
    QTemporaryDir exe, data;
    // The home value names the same temporary folder through "..", so a pass shows that the value
    // is made absolute and cleaned before it is returned.
    const QString chosen = ProgramPaths::chooseProgramFolder(exe.path() + "/../" + QDir(exe.path()).dirName(),
                                                             exe.path(), data.path() + "/shuxia");
    QCOMPARE(chosen, exe.path()); // made absolute and clean
    // The fallback is not chosen here and must not be created as a side effect.
    QVERIFY(!QFileInfo::exists(data.path() + "/shuxia"));
}

void TestProgramPaths::writableExecutableFolderIsUsed()
{
    QTemporaryDir exe, data;
    // An empty home value counts as unset, so the writable executable folder is taken.
    QCOMPARE(ProgramPaths::chooseProgramFolder(QString(), exe.path(), data.path() + "/shuxia"), exe.path());
    QVERIFY(!QFileInfo::exists(data.path() + "/shuxia"));
}

void TestProgramPaths::unusableExecutableFolderFallsBack_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("read-only folder") << true;
    QTest::newRow("missing folder") << false;
}

void TestProgramPaths::unusableExecutableFolderFallsBack()
{
    QFETCH(bool, readOnly);
    QTemporaryDir root, data;
    // The "gone" folder is never created, so this path stands for the missing-folder row.
    QString exe = root.path() + "/gone";
    if (readOnly) {
        exe = root.path() + "/ro";
        QVERIFY(QDir().mkpath(exe));
        QVERIFY(QFile::setPermissions(exe, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        // Root ignores the permission bits, so when the folder is still writable the case cannot
        // be shown and is skipped.
        if (::access(exe.toLocal8Bit().constData(), W_OK) == 0)
            QSKIP("permission bits do not bind this user (root); the package test runs this case as nobody");
    }
    // The two levels above the fallback do not exist, so the chooser has to create the whole
    // chain, not just the last folder.
    const QString fallback = data.path() + "/a/b/shuxia";
    QCOMPARE(ProgramPaths::chooseProgramFolder(QString(), exe, fallback), fallback);
    QVERIFY(QFileInfo(fallback).isDir());
    // Gives the owner write access back before the temporary root is removed.
    if (readOnly)
        QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestProgramPaths::fallbackIsUnderTheUsersDataFolder()
{
    QTemporaryDir home;
    // Changes HOME for the whole test process; with XDG_DATA_HOME unset the folder must fall back
    // to HOME/.local/share.
    qputenv("HOME", home.path().toLocal8Bit());
    qunsetenv("XDG_DATA_HOME");
    QCOMPARE(ProgramPaths::userDataFolder(), home.path() + "/.local/share/shuxia");
}

QTEST_GUILESS_MAIN(TestProgramPaths)
#include "tst_program_paths.moc"
