#pragma once

#include "import/add_time.h"
#include "import/list_format.h"

#include <QString>
#include <QStringView>

#include <atomic>

class StatusLine;

namespace ImportTexts {
inline const QString kImporting = QStringLiteral("当前正在导入节目源数据中 请勿操作其他功能！");
// "节目源导入完毕！ 共导入:<count>条 正在刷新列表..."
QString finished(int count);
// The closing text of an M3U or TVBox import names the format that was read.
QString finished(int count, ListFormat format);
// Shown instead of the closing text when nothing could be stored; the store is left as it was.
QString failed(const QString &error);
} // namespace ImportTexts

struct TextImportResult
{
    int accepted = 0;                     // records stored by this run
    bool stored = false;                  // the run's records are in the store (also true for none at all)
    bool cancelled = false;               // stopped on request; nothing of it was stored
    ListFormat format = ListFormat::Text; // the format that was read
    QString error;
};

// Turns text into new records of the store at storePath: every line that ParseSourceLine accepts
// becomes one record with its add time from clock. Opens its own connection (it runs on a
// worker); all records go in with one run of AddNew and one Update, in one transaction, so a
// failure or a cancel stores none of them. Sets the status line before and after. The text ends
// at its first zero character. format Auto reads the format from the text (DetectListFormat);
// M3U and TVBox entries also store their group, attributes, option lines and note.
TextImportResult ImportTextSources(QStringView text, const QString &storePath, StatusLine &status,
                                   const ImportClock &clock, const std::atomic<bool> *cancel = nullptr,
                                   ListFormat format = ListFormat::Auto);
