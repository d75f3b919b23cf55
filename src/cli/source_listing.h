#pragma once

#include "store/source_record.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Which stored sources the list and the check take, and how the list writes them.
namespace SourceListing {

// The status names of the command line: valid, timeout, failed, unchecked.
enum class StatusChoice { Valid, TimedOut, Failed, Unchecked };
std::optional<StatusChoice> statusChoiceFromName(const QString &name);
// The 检测信息 word of a choice ("有效", "超时", "失效"); empty for Unchecked.
QString statusWord(StatusChoice choice);
// The same rule as a check run of that status: the word anywhere in 检测信息 (letter case
// ignored), or an empty 检测信息 for Unchecked.
bool passes(const SourceRecord &record, std::optional<StatusChoice> choice);

// A value on one line: backslash, tab, CR and LF written as \\, \t, \r, \n.
QString escapeValue(const QString &value);

// The header line and one line per record, in table order: ID, 节目名称, 直播地址, 添加时间, 检测信息.
QString tsvHeader();
QString tsvLine(const SourceRecord &record);

// The readable form: a header, then ID, name, status and address in columns lined up for a
// terminal (a Chinese character takes two columns).
QStringList readableLines(const std::vector<const SourceRecord *> &records);

} // namespace SourceListing
