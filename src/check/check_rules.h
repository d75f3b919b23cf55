#pragma once

#include "store/source_record.h"

#include <QString>

#include <vector>

// Which rows a check run takes.
enum class CheckMode : int {
    All = 1,
    Ticked = 2,
    ByStatus = 3,  // 检测信息 contains the run's filter text, letter case ignored
    Unchecked = 4, // 检测信息 is empty
};

// The libVLC media-player events a probe listens to, in the order they are attached.
namespace PlayerEvent {
inline constexpr int kEncounteredError = 266;
inline constexpr int kStopped = 262;
inline constexpr int kEndReached = 265;
inline constexpr int kBuffering = 259;
inline constexpr int kPausableChanged = 270;
inline constexpr int kPlaying = 260;
inline constexpr int kTimeChanged = 267;
inline constexpr int kAttachOrder[] = {kEncounteredError, kStopped, kEndReached, kBuffering,
                                       kPausableChanged,  kPlaying, kTimeChanged};
} // namespace PlayerEvent

// libVLC's player states that matter to a probe.
namespace PlayerState {
inline constexpr int kPlaying = 3;
inline constexpr int kStopped = 5;
inline constexpr int kEnded = 6;
inline constexpr int kError = 7;
} // namespace PlayerState

namespace CheckRules {

// Whether a row is taken by a run of this mode.
bool qualifies(CheckMode mode, const SourceRow &row, const QString &statusFilter);
int countQualifying(CheckMode mode, const std::vector<SourceRow> &rows, const QString &statusFilter);

// What one player event means for a probe: the state it was in at its last Playing event, and
// whether the event makes the source valid or failed (both can hold: the first claim wins).
struct EventJudgement
{
    int playerState = 0;
    bool valid = false;
    bool failed = false;
};
EventJudgement judgeEvent(int event, int stateNow, int playerState);

// "  正在检测ID:<row> <name>       当前已检测:<checked before>条"
QString runningText(int gridRow, const QString &name, int checkedBefore);
// "节目源检测完毕！  共检测:<count>条"
QString finishedText(int count);
// The end text followed by "  <notStored>条检测结果未能存入数据库", and the reason in brackets
// when one is known.
QString finishedNotStoredText(int count, int notStored, const QString &reason = QString());

} // namespace CheckRules
