#pragma once

#include "player/process_list.h"
#include "player/process_terminator.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The player settings of the moment a command runs.
struct PlayerChoice
{
    int kind = 0; // 播放器类型 as stored
    QString playerPath;
    bool allowMany = false;
    QStringList bundledFolders; // where the bundled players are looked for, in order
};

// Starts the chosen player on a URL and closes running players, found by name among the
// processes of the user running the program; no other user's process is ever signalled.
class PlayerControl
{
public:
    // What the control needs from the system, replaceable in tests.
    struct Seams
    {
        std::function<std::vector<ProcessEntry>()> processes;
        std::function<ProcessEntry(qint64 pid)> process;
        // Ends the processes; true when all are gone.
        std::function<bool(const std::vector<qint64> &pids, const ProcessTerminator::StillMeant &stillMeant,
                           QString *error)>
            terminate;
        std::function<bool(const QString &program, const QStringList &arguments, QString *error)> start;
        qint64 ownUid = -1;
    };
    static Seams systemSeams();

    explicit PlayerControl(Seams seams = systemSeams());

    bool isProcessRunning(const QString &name) const;
    // Ends the first own process with this name; false when there is none or it would not end.
    bool terminateProcessByName(const QString &name, QString *error = nullptr) const;
    // Ends every own process with this name; false when one would not end or none ran.
    bool terminateAllByName(const QString &name, QString *error = nullptr) const;
    // Whether a bundled player or the custom one runs, whichever kind is chosen.
    bool anyPlayerRunning(const QString &playerPath) const;

    // Clears the way unless several players are allowed, then starts the chosen player. False
    // with a text for the status line when no player was started.
    bool playSource(const PlayerChoice &choice, const QString &url, QString *error = nullptr) const;
    // Closes the running players of the chosen kind; false with a text when one would not end.
    bool closePlayers(const PlayerChoice &choice, QString *error = nullptr) const;

private:
    std::vector<qint64> ownProcessesNamed(const QString &name) const;
    bool stillOwnAndNamed(qint64 pid, const QString &name) const;
    bool terminatePids(const std::vector<qint64> &pids, const QString &name, QString *error) const;

    Seams m_seams;
};

namespace PlayerTexts {
inline const QString kOptionLikeUrl = QStringLiteral("节目源地址以“-”开头，播放器会把它当作选项，未交给播放器");
inline const QString kNoKind = QStringLiteral("未选择播放器，请在播放设置中选择");
inline const QString kNoCustomPath = QStringLiteral("未填写自定义播放器路径，请在播放设置中填写");
inline const QString kMissing = QStringLiteral("找不到播放器：");
inline const QString kStartFailed = QStringLiteral("播放器启动失败：");
inline const QString kVlcAsRoot = QStringLiteral("VLC播放器不能以root身份运行，请以普通用户运行本程序或选择其他播放器");
} // namespace PlayerTexts
