#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// How the command line reads a list file: one of the encoding window's three views, or auto.
enum class ImportEncoding { Auto, Ansi, Utf8, Unicode };

// "auto", "ansi", "utf-8", "unicode".
std::optional<ImportEncoding> importEncodingFromName(const QString &name);

// The text of a list file. Auto takes UTF-16 when the bytes start with its mark, UTF-8 when they
// are valid UTF-8 (with or without its mark), and GBK otherwise.
QString decodeImportBytes(QByteArrayView bytes, ImportEncoding encoding);
