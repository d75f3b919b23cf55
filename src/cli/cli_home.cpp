/*
 * Points the program's path rules at the chosen folder and fills a CliHome with its paths,
 * settings and open store connection, returning the first error text or an empty string.
 */
#include "cli/cli_home.h"

#include "base/program_paths.h"
#include "store/source_store.h"

#include <QDir>
#include <QFileInfo>

QString openHome(const QString &homeOption, CliHome &home)
{
    // --home is SHUXIA_HOME for this process: the window's own path rules then name the files.
    if (!homeOption.isEmpty())
        qputenv("SHUXIA_HOME", QDir(homeOption).absolutePath().toLocal8Bit());
    home.folder = ProgramPaths::programFolder();
    home.storePath = ProgramPaths::databasePath();
    home.iniPath = ProgramPaths::iniPath();
    // Checked before loadSettings and openStore, so a wrong folder stops here and neither is
    // attempted.
    if (!QFileInfo(home.folder).isDir())
        return QStringLiteral("程序文件夹不存在: ") + QDir::toNativeSeparators(home.folder);
    loadSettings(home.settings, home.iniPath);
    const QString error = SourceStore::openStore(home.connection, home.storePath);
    if (!error.isEmpty())
        return QStringLiteral("无法打开 ") + QDir::toNativeSeparators(home.storePath) + QStringLiteral(": ") + error;
    return QString();
}
