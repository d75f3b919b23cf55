/*
 * Maps the command line's status names onto the check rules' status words, filters stored records
 * with the same qualifying test a check run uses, and formats records either as tab-separated
 * lines or as a padded table sized to its widest cells.
 */
#include "cli/source_listing.h"

#include "check/check_rules.h"
#include "cli/cli_output.h"
#include "store/check_status.h"

#include <algorithm>

namespace SourceListing {

namespace {

// Columns wider than this are not padded further: one long name must not push every row out.
constexpr int kMaxPaddedWidth = 32;

} // namespace

std::optional<StatusChoice> statusChoiceFromName(const QString &name)
{
    if (name == QStringLiteral("valid"))
        return StatusChoice::Valid;
    if (name == QStringLiteral("timeout"))
        return StatusChoice::TimedOut;
    if (name == QStringLiteral("failed"))
        return StatusChoice::Failed;
    if (name == QStringLiteral("unchecked"))
        return StatusChoice::Unchecked;
    return std::nullopt;
}

// Unchecked has no status word; passes sends it through CheckMode::Unchecked instead.
QString statusWord(StatusChoice choice)
{
    switch (choice) {
    case StatusChoice::Valid:
        return CheckStatus::kValid;
    case StatusChoice::TimedOut:
        return CheckStatus::kTimedOut;
    case StatusChoice::Failed:
        return CheckStatus::kFailed;
    case StatusChoice::Unchecked:
        break;
    }
    return QString();
}

bool passes(const SourceRecord &record, std::optional<StatusChoice> choice)
{
    if (!choice)
        return true;
    // A throwaway row carrying only the record's status is enough for CheckRules::qualifies here;
    // with no choice every record passes.
    SourceRow row;
    row.record.status = record.status;
    if (*choice == StatusChoice::Unchecked)
        return CheckRules::qualifies(CheckMode::Unchecked, row, QString());
    return CheckRules::qualifies(CheckMode::ByStatus, row, statusWord(*choice));
}

// Doubling the backslash keeps escaped and literal text apart: a real tab between a and b gives
// a\tb, while the two characters backslash and t give a\\tb.
QString escapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString tsvHeader()
{
    return QStringLiteral("ID\t节目名称\t直播地址\t添加时间\t检测信息");
}

QString tsvLine(const SourceRecord &record)
{
    // The id is a plain number and every text field is escaped, so one record never spans lines or
    // splits into extra columns.
    return QString::number(record.id) + u'\t' + escapeValue(record.name) + u'\t' + escapeValue(record.url) + u'\t'
           + escapeValue(record.addTime) + u'\t' + escapeValue(record.status);
}

QStringList readableLines(const std::vector<const SourceRecord *> &records)
{
    const QString idHeader = QStringLiteral("ID");
    const QString nameHeader = QStringLiteral("节目名称");
    const QString statusHeader = QStringLiteral("检测信息");
    // Each column starts at its header's width and grows to its widest cell, capped at
    // kMaxPaddedWidth; the id column counts digits. Example: with names measuring 6 and 40 columns
    // the name column is 32 wide, and only the 40-column row runs past it.
    int idWidth = CliOutput::displayWidth(idHeader);
    int nameWidth = CliOutput::displayWidth(nameHeader);
    int statusWidth = CliOutput::displayWidth(statusHeader);
    for (const SourceRecord *record : records) {
        idWidth = std::max(idWidth, int(QString::number(record->id).size()));
        nameWidth = std::max(nameWidth, std::min(CliOutput::displayWidth(escapeValue(record->name)), kMaxPaddedWidth));
        statusWidth = std::max(statusWidth, std::min(CliOutput::displayWidth(record->status), kMaxPaddedWidth));
    }
    QStringList lines;
    lines.reserve(qsizetype(records.size()) + 1);
    // The id is right-justified and the address goes last, unpadded, so a long address never
    // widens the other columns.
    lines << idHeader.rightJustified(idWidth) + QStringLiteral("  ") + CliOutput::padded(nameHeader, nameWidth)
                 + QStringLiteral("  ") + CliOutput::padded(statusHeader, statusWidth) + QStringLiteral("  直播地址");
    for (const SourceRecord *record : records) {
        lines << QString::number(record->id).rightJustified(idWidth) + QStringLiteral("  ")
                     + CliOutput::padded(escapeValue(record->name), nameWidth) + QStringLiteral("  ")
                     + CliOutput::padded(escapeValue(record->status), statusWidth) + QStringLiteral("  ")
                     + escapeValue(record->url);
    }
    return lines;
}

} // namespace SourceListing
