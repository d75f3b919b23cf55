#pragma once

#include "store/source_record.h"

#include <QString>

#include <optional>
#include <vector>

class DbConnection;

// Removal of sources from the store: the fixed statements of the filtered removals, the rule of
// the clear-all input box, and the rows and IDs that a removal of chosen rows takes.
namespace Deletion {

inline const QString kConfirmText = QStringLiteral("确定该操作吗？(不可恢复！)");
inline const QString kDeletingText = QStringLiteral("删除节目源中 请勿操作其他功能！");
inline const QString kClearPrompt = QStringLiteral("本操作会清空所有记录的节目源 如需清空请在输入框中 输入 OK");
inline const QString kClearTitle = QStringLiteral("高级操作");

enum class FilteredRemoval { Failed, TimedOut, DuplicateUrls, DuplicateNames };

// The fixed statement of a filtered removal; it carries no value from the user.
QString statement(FilteredRemoval removal);
inline const QString kClearAllStatement = QStringLiteral("DELETE FROM 电视直播源");

// Runs a fixed statement on the store; false with the store's reason in error when it failed.
bool runStatement(DbConnection &connection, const QString &statement, QString *error = nullptr);

// The clear-all input box goes on only for "OK" in any mix of letter case; Cancel never does.
bool isClearConfirmed(const std::optional<QString> &typed);

// The rows whose tick box is ticked, ascending.
std::vector<int> tickedRows(const std::vector<SourceRow> &rows);
// The record IDs of the given rows, entry by entry.
std::vector<qint64> idsOfRows(const std::vector<SourceRow> &rows, const std::vector<int> &rowList);

// The status text after the ticked rows were removed.
QString tickedDoneText(int remaining, qint64 elapsedMs);
// The status text when the store refused a removal of chosen rows; the grid then keeps them.
QString failedText(const QString &error);

} // namespace Deletion
