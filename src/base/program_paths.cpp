/*
 * Decides the folder that holds the store and pz.ini. programFolder passes the SHUXIA_HOME
 * variable, the executable's folder and the user data folder to chooseProgramFolder. databasePath
 * and iniPath append fixed file names to its result.
 */
#include "base/program_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace ProgramPaths {

QString chooseProgramFolder(const QString &homeVariable, const QString &executableFolder, const QString &userDataFolder)
{
    // A non-empty variable wins without any check that the folder exists; a relative value is made
    // absolute against the current directory.
    if (!homeVariable.isEmpty())
        return QDir(homeVariable).absolutePath();
    const QFileInfo folder(executableFolder);
    // Writability is checked on every call, because programFolder recomputes the choice each time
    // it is asked.
    if (folder.isDir() && folder.isWritable())
        return executableFolder;
    // A folder that cannot be made shows later as a store that cannot be opened, with its path.
    QDir().mkpath(userDataFolder);
    return userDataFolder;
}

QString userDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/shuxia");
}

QString programFolder()
{
    return chooseProgramFolder(qEnvironmentVariable("SHUXIA_HOME"), QCoreApplication::applicationDirPath(),
                               userDataFolder());
}

QString databasePath()
{
    return programFolder() + QStringLiteral("/节目源.mdb");
}

QString iniPath()
{
    return programFolder() + QStringLiteral("/pz.ini");
}

} // namespace ProgramPaths
