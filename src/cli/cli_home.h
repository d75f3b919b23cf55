#pragma once

#include "base/settings.h"
#include "store/db_connection.h"

#include <QString>

// The program folder the tool works in, with its store opened and its settings read: the same
// 节目源.mdb and pz.ini as the window.
struct CliHome
{
    QString folder;
    QString storePath;
    QString iniPath;
    Settings settings;
    DbConnection connection;
};

// homeOption: the --home folder, empty for SHUXIA_HOME or the executable's folder. Creates the
// store from the template when the folder has none. The error text, empty on success.
QString openHome(const QString &homeOption, CliHome &home);
