#include "base/program_paths.h"

#include <QCoreApplication>
#include <QDir>

namespace ProgramPaths {

QString programFolder()
{
    const QString home = qEnvironmentVariable("SHUXIA_HOME");
    if (!home.isEmpty())
        return QDir(home).absolutePath();
    return QCoreApplication::applicationDirPath();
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
