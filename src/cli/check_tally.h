#pragma once

#include <QString>

#include <QHash>

#include <mutex>
#include <vector>

// Counts of a check run's finished rows.
struct CheckCounts
{
    int finished = 0;
    int valid = 0;
    int timedOut = 0;
    int failed = 0;
};

// What a check run has shown for its rows, gathered from whichever thread showed it. A row is
// finished at its outcome; when picture sizes are measured, a valid row only once its size
// has followed.
class CheckTally
{
public:
    struct FinishedRow
    {
        qint64 id = 0;
        QString status;
    };

    explicit CheckTally(bool sizeFollowsValid)
        : m_sizeFollowsValid(sizeFollowsValid)
    {
    }

    // Any thread: a row's 检测信息 text changed.
    void rowStatus(qint64 id, const QString &text);
    // Rows finished since the last call, in the order they finished.
    std::vector<FinishedRow> takeFinished();
    // After the run: a valid row whose size never followed (the run stopped first) is finished
    // with the text it has.
    void settle();

    CheckCounts counts() const;
    // Every finished row with its last text.
    std::vector<FinishedRow> finishedRows() const;
    // Rows started that never got an outcome (the run was stopped while they were probed).
    int unfinished() const;

private:
    enum class Stage { Started, AwaitingSize, Finished };
    struct Row
    {
        Stage stage = Stage::Started;
        QString status;
    };

    void finish(qint64 id, Row &row, const QString &status);

    const bool m_sizeFollowsValid;
    mutable std::mutex m_mutex;
    QHash<qint64, Row> m_rows;
    std::vector<FinishedRow> m_newlyFinished;
    CheckCounts m_counts;
};

namespace CheckProgress {

// "[#####---------------]  12/40  有效 8  超时 1  失效 3  2.5条/秒"
QString barLine(const CheckCounts &counts, int total, qint64 elapsedMs);
// "[12/40]\t<ID>\t<检测信息>\t<节目名称>\t<直播地址>", values escaped to stay on one line.
QString finishedLine(int index, int total, qint64 id, const QString &status, const QString &name, const QString &url);
// "有效:8  超时:1  失效:3  用时:12.3秒"
QString countsLine(const CheckCounts &counts, qint64 elapsedMs);

} // namespace CheckProgress
