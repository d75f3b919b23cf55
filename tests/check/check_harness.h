/*
 * Test helpers shared by the check tests. RunRecorder collects, under one mutex, the row status
 * changes and status-line texts a run emits from any thread, so a test can read them back
 * afterwards in the order they were emitted. useShortWaits shortens the probe waits and turns off
 * the delay and picture-size parts of a valid status. storeRows and storedStatus read a
 * TempStore's rows and one row's stored status directly through its connection, so a test can
 * compare what the grid was told with what the store kept.
 */
#pragma once

#include "base/settings.h"
#include "base/status_line.h"
#include "base/check_state.h"
#include "store/db_recordset.h"
#include "store/source_store.h"
#include "temp_store.h"

#include <QStringList>

#include <mutex>
#include <tuple>
#include <vector>

// What a check run showed, collected from whichever thread showed it.
class RunRecorder
{
public:
    // Called on the emitting run thread through a direct connection; the lock keeps entries in the
    // order they arrived.
    void rowStatus(qint64 id, const QString &text, quint32 colour)
    {
        std::lock_guard lock(m_mutex);
        m_rows.emplace_back(id, text, colour);
    }
    void statusText(const QString &text)
    {
        std::lock_guard lock(m_mutex);
        m_statusTexts << text;
    }
    QStringList textsFor(qint64 id) const
    {
        std::lock_guard lock(m_mutex);
        QStringList texts;
        for (const auto &[rowId, text, colour] : m_rows)
            if (rowId == id)
                texts << text;
        return texts;
    }
    QString lastTextFor(qint64 id) const
    {
        // Goes through textsFor, which takes the lock itself; locking here as well would deadlock
        // on the non-recursive mutex.
        const QStringList texts = textsFor(id);
        return texts.isEmpty() ? QString() : texts.last();
    }
    quint32 lastColourFor(qint64 id) const
    {
        std::lock_guard lock(m_mutex);
        // Stays 0 when the id was never reported.
        quint32 last = 0;
        for (const auto &[rowId, text, colour] : m_rows)
            if (rowId == id)
                last = colour;
        return last;
    }
    // IDs in the order their rows were marked as being checked.
    std::vector<qint64> startedIds() const
    {
        std::lock_guard lock(m_mutex);
        std::vector<qint64> ids;
        for (const auto &[rowId, text, colour] : m_rows)
            if (text == QStringLiteral("检测中..."))
                ids.push_back(rowId);
        return ids;
    }
    QStringList statusTexts() const
    {
        std::lock_guard lock(m_mutex);
        return m_statusTexts;
    }

private:
    // Mutable so that the const readers can lock it.
    mutable std::mutex m_mutex;
    std::vector<std::tuple<qint64, QString, quint32>> m_rows;
    QStringList m_statusTexts;
};

// Settings with short waits, so that a time-out costs seconds, not half a minute.
inline void useShortWaits(Settings &settings, int checkWaitMs = 2000, int sizeWaitMs = 2000)
{
    settings.checkWaitMs = checkWaitMs;
    settings.sizeWaitMs = sizeWaitMs;
    // Zero here turns off the delay suffix, and zero below turns off picture-size measurement, so
    // a valid row's status is the bare valid text.
    settings.showDelay = 0;
    settings.checkPictureSize = 0;
}

// The rows of a store in grid order, as a run takes them.
inline std::vector<SourceRow> storeRows(TempStore &store)
{
    std::vector<SourceRow> rows;
    SourceStore::readAll(store.connection, rows);
    return rows;
}

inline QString storedStatus(TempStore &store, qint64 id)
{
    auto result = store.connection.Execute(QStringLiteral("SELECT 检测信息 FROM 电视直播源 WHERE ID = ?"), {id});
    // A null result, no first row or EOF all give the "<no record>" marker, which tests expect for
    // deleted rows.
    if (!result || !result->MoveFirst() || result->IsEOF())
        return QStringLiteral("<no record>");
    return result->GetFieldByName(QStringLiteral("检测信息")).toString();
}
