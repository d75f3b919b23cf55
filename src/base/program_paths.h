#pragma once

#include <QString>

// Where the program keeps its store and its settings: the environment variable SHUXIA_HOME when
// it names a folder; otherwise the executable's folder, unless that folder cannot be written (an
// installed package), in which case the user's data folder ~/.local/share/shuxia.
namespace ProgramPaths {
QString programFolder();
QString databasePath(); // programFolder() + "/节目源.mdb"
QString iniPath();      // programFolder() + "/pz.ini"

// The rule behind programFolder(), with its inputs spelt out. A fallback folder that does not
// exist yet is created.
QString chooseProgramFolder(const QString &homeVariable, const QString &executableFolder,
                            const QString &userDataFolder);
// ~/.local/share/shuxia (or $XDG_DATA_HOME/shuxia).
QString userDataFolder();
} // namespace ProgramPaths
