#pragma once

#include <QString>

// 节目源.mdb as older installations left it: a Jet database. At start-up it becomes an SQLite
// store with every row and its ID; the Jet file is kept beside it under a name that says so.
namespace JetStoreConversion {

struct Result
{
    bool converted = false; // the store at the path is now the converted one
    qint64 rows = 0;
    QString backupPath;
    QString error; // why the Jet file could not be converted; it is left as it was
};

// Does nothing (converted false, no error) when the file at path is not a Jet database.
Result convertIfJet(const QString &path);

// The status text after a conversion.
QString statusText(const Result &result);

// The backup's name: "<base>(Jet原文件备份).<suffix>" beside the store, numbered when taken.
QString freeBackupPath(const QString &path);

} // namespace JetStoreConversion
