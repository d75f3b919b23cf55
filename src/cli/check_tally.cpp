/*
 * Gathers the row texts a check run emits from its worker threads and turns them into counts and
 * printable lines. Each row moves from `Started`, optionally through `AwaitingSize`, to
 * `Finished`. Every public method takes the one mutex, and `finish` runs only under it, so the
 * counts and the newly-finished list change together. The command-line check polls `takeFinished`
 * and `counts` between waits, calls `settle` once the run has ended, then reads `finishedRows` and
 * `unfinished`. `CheckProgress` formats the bar, per-row and summary lines.
 */
#include "cli/check_tally.h"

#include "cli/source_listing.h"
#include "store/check_status.h"

#include <algorithm>

void CheckTally::rowStatus(qint64 id, const QString &text)
{
    std::lock_guard lock(m_mutex);
    // `operator[]` creates a `Started` row for an id not seen before.
    Row &row = m_rows[id];
    // The checking text puts the row back to `Started`; `m_counts` is not changed.
    if (text == CheckStatus::kChecking) {
        row = Row{};
        return;
    }
    // With sizes measured, the first valid text only parks the row, and the next text finishes it.
    // So "valid" followed by a valid text with a size counts once, as valid.
    if (row.stage == Stage::Started && m_sizeFollowsValid && CheckStatus::isValid(text)) {
        row.stage = Stage::AwaitingSize;
        row.status = text;
        return;
    }
    // Texts arriving after the finish are ignored, so each start is counted at most once.
    if (row.stage != Stage::Finished)
        finish(id, row, text);
}

void CheckTally::finish(qint64 id, Row &row, const QString &status)
{
    row.stage = Stage::Finished;
    row.status = status;
    ++m_counts.finished;
    // Valid is tested with `isValid`, while the other two need an exact match. Any other text
    // raises only `finished`.
    if (CheckStatus::isValid(status))
        ++m_counts.valid;
    else if (status == CheckStatus::kTimedOut)
        ++m_counts.timedOut;
    else if (status == CheckStatus::kFailed)
        ++m_counts.failed;
    m_newlyFinished.push_back(FinishedRow{id, status});
}

std::vector<CheckTally::FinishedRow> CheckTally::takeFinished()
{
    std::lock_guard lock(m_mutex);
    std::vector<FinishedRow> rows;
    // The swap empties the member, so each row is handed out once.
    rows.swap(m_newlyFinished);
    return rows;
}

void CheckTally::settle()
{
    std::lock_guard lock(m_mutex);
    // Only parked rows are finished, each with the valid text it holds. `Started` rows stay
    // unfinished. `QHash` order makes their order in the new list arbitrary.
    for (auto it = m_rows.begin(); it != m_rows.end(); ++it) {
        if (it->stage == Stage::AwaitingSize)
            finish(it.key(), it.value(), it->status);
    }
}

CheckCounts CheckTally::counts() const
{
    std::lock_guard lock(m_mutex);
    return m_counts;
}

std::vector<CheckTally::FinishedRow> CheckTally::finishedRows() const
{
    std::lock_guard lock(m_mutex);
    std::vector<FinishedRow> rows;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        if (it->stage == Stage::Finished)
            rows.push_back(FinishedRow{it.key(), it->status});
    }
    return rows;
}

int CheckTally::unfinished() const
{
    std::lock_guard lock(m_mutex);
    // Counts `Started` and `AwaitingSize` rows; after `settle` only `Started` rows remain.
    return int(
        std::count_if(m_rows.cbegin(), m_rows.cend(), [](const Row &row) { return row.stage != Stage::Finished; }));
}

namespace CheckProgress {

namespace {

constexpr int kBarWidth = 24;

QString rateText(int finished, qint64 elapsedMs)
{
    // At least 1 ms avoids dividing by zero. 10 rows in 4000 ms gives "2.5条/秒".
    const double seconds = double(std::max<qint64>(elapsedMs, 1)) / 1000.0;
    return QString::number(double(finished) / seconds, 'f', 1) + QStringLiteral("条/秒");
}

} // namespace

QString barLine(const CheckCounts &counts, int total, qint64 elapsedMs)
{
    // Integer scaling: 12 of 40 gives 12*24/40 = 7 '#' and 17 '-'. A total of 0 shows a full bar,
    // and `clamp` keeps overcounts within the width.
    const int filled = total > 0 ? std::clamp(counts.finished * kBarWidth / total, 0, kBarWidth) : kBarWidth;
    const QString bar = u'[' + QString(filled, u'#') + QString(kBarWidth - filled, u'-') + u']';
    const QString totalText = QString::number(total);
    // `finished` is padded to the width of `total` so the line does not shift: with 40 in total, 5
    // shows as " 5/40".
    return bar
           + QStringLiteral("  %1/%2  有效 %3  超时 %4  失效 %5  %6")
                 .arg(QString::number(counts.finished).rightJustified(totalText.size()), totalText)
                 .arg(counts.valid)
                 .arg(counts.timedOut)
                 .arg(counts.failed)
                 .arg(rateText(counts.finished, elapsedMs));
}

QString finishedLine(int index, int total, qint64 id, const QString &status, const QString &name, const QString &url)
{
    // Tab-separated fields, with each text escaped so a row never spans lines.
    return QStringLiteral("[%1/%2]\t%3\t%4\t%5\t%6")
        .arg(QString::number(index), QString::number(total), QString::number(id), SourceListing::escapeValue(status),
             SourceListing::escapeValue(name), SourceListing::escapeValue(url));
}

QString countsLine(const CheckCounts &counts, qint64 elapsedMs)
{
    return QStringLiteral("有效:%1  超时:%2  失效:%3  用时:%4秒  %5")
        .arg(counts.valid)
        .arg(counts.timedOut)
        .arg(counts.failed)
        .arg(QString::number(double(elapsedMs) / 1000.0, 'f', 1), rateText(counts.finished, elapsedMs));
}

} // namespace CheckProgress
