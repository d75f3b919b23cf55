#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One table of a Jet 4 database file, read whole. A value is nullopt for NULL, so NULL stays
// apart from empty text.
struct JetTable
{
    QStringList columns;
    std::vector<std::vector<std::optional<QString>>> rows;
};

// Bytes 4 to 18 of a Jet database read "Standard Jet DB".
bool isJetSignature(const QByteArray &head);

// Reads every row of table from the Jet file at path (read-only). Thread-safe: each call has its
// own handle on the file. On failure the reason is in error.
bool readJetTable(const QString &path, const QString &table, JetTable &out, QString *error);
