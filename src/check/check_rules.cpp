/*
 * Decides which rows a check run takes, what one player event means for a probe, and the status
 * texts of a run. Each function works only on its arguments.
 */
#include "check/check_rules.h"

#include "store/check_status.h"

namespace CheckRules {

bool qualifies(CheckMode mode, const SourceRow &row, const QString &statusFilter)
{
    switch (mode) {
    case CheckMode::All:
        return true;
    case CheckMode::Ticked:
        return row.ticked;
    case CheckMode::ByStatus:
        return row.record.status.contains(statusFilter, Qt::CaseInsensitive);
    case CheckMode::Unchecked:
        return row.record.status.isEmpty();
    }
    // Reached only for a mode value outside the enum's four.
    return false;
}

int countQualifying(CheckMode mode, const std::vector<SourceRow> &rows, const QString &statusFilter)
{
    int count = 0;
    for (const SourceRow &row : rows)
        count += qualifies(mode, row, statusFilter) ? 1 : 0;
    return count;
}

EventJudgement judgeEvent(int event, int stateNow, int playerState)
{
    EventJudgement judgement;
    // The remembered state changes only on a Playing event: a Playing event with state 3 stores 3,
    // and a later Buffering event with that 3 makes the source valid.
    judgement.playerState = event == PlayerEvent::kPlaying ? stateNow : playerState;
    // Every stream buffers while it opens; only buffering after it played proves it plays.
    judgement.valid = event == PlayerEvent::kBuffering && judgement.playerState == PlayerState::kPlaying;
    // Failure depends on the current state only, whatever the event is.
    judgement.failed =
        stateNow == PlayerState::kStopped || stateNow == PlayerState::kEnded || stateNow == PlayerState::kError;
    return judgement;
}

QString runningText(int gridRow, const QString &name, int checkedBefore)
{
    return QStringLiteral("  正在检测ID:") + QString::number(gridRow) + u' ' + name
           + QStringLiteral("       当前已检测:") + QString::number(checkedBefore) + QStringLiteral("条");
}

QString finishedText(int count)
{
    return QStringLiteral("节目源检测完毕！  共检测:") + QString::number(count) + QStringLiteral("条");
}

QString finishedNotStoredText(int count, int notStored, const QString &reason)
{
    QString text = finishedText(count) + QStringLiteral("  ") + QString::number(notStored)
                   + QStringLiteral("条检测结果未能存入数据库");
    // The reason is added in full-width brackets only when one is given; an empty reason adds
    // nothing.
    if (!reason.isEmpty())
        text += QStringLiteral("（") + reason + QStringLiteral("）");
    return text;
}

} // namespace CheckRules
