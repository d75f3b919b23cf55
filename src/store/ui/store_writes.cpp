/*
 * Routes store writes from the UI thread either to the store writer's queue or, when there is
 * none, straight onto the main connection. The grid's edit writer is built on top of that routing.
 */
#include "store/ui/store_writes.h"

#include "base/status_line.h"
#include "base/ui/app_context.h"
#include "store/db_connection.h"
#include "store/source_store.h"

namespace StoreWrites {

QString editFailedText(const QString &error)
{
    return QStringLiteral("节目源修改失败！ 数据库错误:") + error;
}

void write(AppContext &context, StoreWriter::Write write, StoreWriter::Done done)
{
    if (context.storeWriter) {
        context.storeWriter->queue(std::move(write), std::move(done));
        return;
    }
    QString error;
    DbConnection *connection = context.mainConnection;
    // Without a writer, the write runs now and done is called before returning; a missing or
    // closed connection counts as a failure with its own error text.
    bool ok = false;
    if (!connection || !connection->IsOpen())
        error = QStringLiteral("连接未打开");
    else
        ok = write(*connection, &error);
    if (done)
        done(ok, error);
}

SourceGrid::EditWriter editWriter(AppContext &context)
{
    return [&context](const SourceRecord &before, const SourceRecord &edited) {
        write(
            context,
            [edited](DbConnection &connection, QString *error) {
                return SourceStore::updateEditableFields(connection, edited.id, edited.name, edited.url, edited.addTime,
                                                         error);
            },
            [&context, before, edited](bool ok, const QString &error) {
                if (ok) {
                    // A reload (an import's, say) may have read the store before this landed.
                    context.grid->reapplyEdit(before, edited);
                    return;
                }
                context.grid->restoreEdit(before, edited);
                context.statusLine->setText(editFailedText(error));
            });
        // Always true, so setData keeps the edit at once; a refusal arrives later through the done
        // callback.
        return true;
    };
}

} // namespace StoreWrites
