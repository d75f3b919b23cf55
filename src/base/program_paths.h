#pragma once

#include <QString>

// Where the program keeps its store and its settings: the executable's folder, unless the
// environment variable SHUXIA_HOME names another.
namespace ProgramPaths {
QString programFolder();
QString databasePath(); // programFolder() + "/节目源.mdb"
QString iniPath();      // programFolder() + "/pz.ini"
} // namespace ProgramPaths
