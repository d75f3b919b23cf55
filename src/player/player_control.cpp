/*
 * Finds the user's own player processes by name through the Seams callbacks, and starts or ends
 * players with them. Each lookup runs processes() and keeps the entries whose real uid equals
 * ownUid. Ending goes through terminate(), which is given a stillMeant check that re-reads each
 * PID, so a process that is gone or has changed owner or name is skipped. playSource validates the
 * choice and the URL, resolves the program, clears running players of that kind unless several are
 * allowed, and then starts it.
 */
#include "player/player_control.h"

#include "player/player_launch.h"

#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

PlayerControl::Seams PlayerControl::systemSeams()
{
    Seams seams;
    seams.processes = [] { return ProcessList::scan(); };
    seams.process = [](qint64 pid) { return ProcessList::read(QStringLiteral("/proc"), pid); };
    // Started detached with all three standard streams on the null device, so the player keeps
    // running after this program ends and writes nothing to its terminal.
    seams.start = [](const QString &program, const QStringList &arguments, QString *error) {
        // No shell: every argument reaches the player as it is.
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        if (process.startDetached())
            return true;
        if (error)
            *error = process.errorString();
        return false;
    };
    seams.terminate = [](const std::vector<qint64> &pids, const ProcessTerminator::StillMeant &stillMeant,
                         QString *error) { return ProcessTerminator().terminate(pids, stillMeant, error); };
    seams.ownUid = qint64(::getuid());
    return seams;
}

PlayerControl::PlayerControl(Seams seams)
    : m_seams(std::move(seams))
{
}

std::vector<qint64> PlayerControl::ownProcessesNamed(const QString &name) const
{
    std::vector<qint64> pids;
    for (const ProcessEntry &process : m_seams.processes()) {
        if (process.uid == m_seams.ownUid && ProcessList::hasName(process, name))
            pids.push_back(process.pid);
    }
    return pids;
}

bool PlayerControl::stillOwnAndNamed(qint64 pid, const QString &name) const
{
    const ProcessEntry process = m_seams.process(pid);
    // The pid must match because read gives pid 0 for a process that is gone or a zombie; owner
    // and name are checked again because the PID may now belong to another process.
    return process.pid == pid && process.uid == m_seams.ownUid && ProcessList::hasName(process, name);
}

bool PlayerControl::terminatePids(const std::vector<qint64> &pids, const QString &name, QString *error) const
{
    return m_seams.terminate(
        pids, [this, name](qint64 pid) { return stillOwnAndNamed(pid, name); }, error);
}

bool PlayerControl::isProcessRunning(const QString &name) const
{
    return !ownProcessesNamed(name).empty();
}

bool PlayerControl::terminateProcessByName(const QString &name, QString *error) const
{
    const std::vector<qint64> pids = ownProcessesNamed(name);
    if (pids.empty())
        return false;
    // Only the first match in scan order is ended; other processes with that name keep running.
    return terminatePids({pids.front()}, name, error);
}

bool PlayerControl::terminateAllByName(const QString &name, QString *error) const
{
    const std::vector<qint64> pids = ownProcessesNamed(name);
    if (pids.empty())
        return false;
    return terminatePids(pids, name, error);
}

bool PlayerControl::anyPlayerRunning(const QString &playerPath) const
{
    // A custom path that yields an empty name matches nothing, since hasName rejects an empty
    // name.
    const QString customName = PlayerLaunch::processName(PlayerKind::CustomPath, playerPath);
    for (const ProcessEntry &process : m_seams.processes()) {
        if (process.uid != m_seams.ownUid)
            continue;
        if (ProcessList::hasName(process, PlayerLaunch::kVlcName)
            || ProcessList::hasName(process, PlayerLaunch::kPotPlayerName) || ProcessList::hasName(process, customName))
            return true;
    }
    return false;
}

bool PlayerControl::playSource(const PlayerChoice &choice, const QString &url, QString *error) const
{
    const std::optional<PlayerKind> kind = PlayerLaunch::kindFrom(choice.kind);
    if (!kind) {
        if (error)
            *error = PlayerTexts::kNoKind;
        return false;
    }
    // Refused before any program lookup or termination, so such a URL never closes a running
    // player.
    if (PlayerLaunch::readAsOption(url)) {
        if (error)
            *error = PlayerTexts::kOptionLikeUrl;
        return false;
    }
    QString program;
    switch (*kind) {
    case PlayerKind::Vlc:
    case PlayerKind::PotPlayer: {
        const QString relative =
            *kind == PlayerKind::Vlc ? PlayerLaunch::kVlcRelative : PlayerLaunch::kPotPlayerRelative;
        program = PlayerLaunch::findBundledPlayer(relative, choice.bundledFolders);
        if (program.isEmpty()) {
            // Names the first folder searched, or only "/" plus the relative path when no folders
            // are given.
            if (error)
                *error = PlayerTexts::kMissing + choice.bundledFolders.value(0) + u'/' + relative;
            return false;
        }
        break;
    }
    case PlayerKind::CustomPath:
        program = PlayerLaunch::customPlayer(choice.playerPath).executable;
        if (program.isEmpty()) {
            if (error)
                *error = PlayerTexts::kNoCustomPath;
            return false;
        }
        break;
    }
    // Debian's VLC quits at once when started by root; say so instead of starting it in vain.
    if (*kind == PlayerKind::Vlc && m_seams.ownUid == 0
        && QFileInfo(QFileInfo(program).canonicalFilePath()).fileName() == u"vlc") {
        if (error)
            *error = PlayerTexts::kVlcAsRoot;
        return false;
    }

    if (!choice.allowMany) {
        // A player that will not end does not stop the new one from starting.
        const QString name = PlayerLaunch::processName(*kind, choice.playerPath);
        // A custom player ends only its first running process, while the bundled kinds end every
        // one.
        if (*kind == PlayerKind::CustomPath)
            terminateProcessByName(name);
        else
            terminateAllByName(name);
    }

    QString startError;
    if (!m_seams.start(program, PlayerLaunch::arguments(*kind, choice.playerPath, url), &startError)) {
        // The start error text is not passed on; the message names the program instead.
        if (error)
            *error = PlayerTexts::kStartFailed + program;
        return false;
    }
    return true;
}

bool PlayerControl::closePlayers(const PlayerChoice &choice, QString *error) const
{
    const std::optional<PlayerKind> kind = PlayerLaunch::kindFrom(choice.kind);
    // Without a valid kind there is nothing to close, which counts as success.
    if (!kind)
        return true;
    const QString name = PlayerLaunch::processName(*kind, choice.playerPath);
    std::vector<qint64> pids = ownProcessesNamed(name);
    // For a custom player, allowMany leaves every process running and otherwise only the first is
    // ended; the bundled kinds close every process, whatever allowMany says.
    if (*kind == PlayerKind::CustomPath) {
        if (choice.allowMany)
            return true;
        pids.resize(std::min<size_t>(pids.size(), 1));
    }
    if (pids.empty())
        return true;
    return terminatePids(pids, name, error);
}
