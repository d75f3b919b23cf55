#pragma once

#include "player/player_control.h"
#include "player/process_list.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <map>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// A temporary program folder holding the fake player under the bundled names and a custom name,
// with the records of every fake player started from it; ends what it started.
class PlayerHarness
{
public:
    inline static const QString kCustomName = QStringLiteral("my-player");

    PlayerHarness()
    {
        // Players started detached become our children, so that the test reaps them.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        // Another user's fake player runs from here and writes its record here too.
        QFile::setPermissions(m_dir.path(), QFile::Permissions(0x7777));
        QDir(m_dir.path()).mkpath(QStringLiteral("Potplayer"));
        QDir(m_dir.path()).mkpath(QStringLiteral("log"));
        QFile::setPermissions(logDir(), QFile::Permissions(0x7777));
        for (const QString &name : {QStringLiteral("vlc_D"), QStringLiteral("Potplayer/PotPlayer_D"), kCustomName})
            install(name);
        qputenv("SHUXIA_FAKE_PLAYER_LOG", logDir().toLocal8Bit());
    }

    ~PlayerHarness()
    {
        // Every fake player that wrote a record, and every one started here, is ended.
        for (const qint64 pid : recordedPids())
            ::kill(pid_t(pid), SIGKILL);
        for (const qint64 pid : m_started)
            ::kill(pid_t(pid), SIGKILL);
        for (const qint64 pid : recordedPids())
            ::waitpid(pid_t(pid), nullptr, 0);
        for (const qint64 pid : m_started)
            ::waitpid(pid_t(pid), nullptr, 0);
    }

    QString folder() const { return m_dir.path(); }
    QString logDir() const { return m_dir.path() + QStringLiteral("/log"); }
    QString path(const QString &relative) const { return m_dir.path() + u'/' + relative; }

    // Copies the fake player to relative (a process started from it carries that name).
    void install(const QString &relative) const
    {
        const QString target = path(relative);
        QFile::remove(target);
        QVERIFY(QFile::copy(QStringLiteral(SHUXIA_FAKE_PLAYER), target));
        QFile::setPermissions(target, QFile::Permissions(0x7755));
    }

    // Starts a fake player and waits until it has written its record; returns its PID.
    qint64 start(const QString &relative, const QStringList &prefix = {})
    {
        const size_t before = recordedPids().size();
        qint64 pid = 0;
        QStringList arguments = prefix;
        arguments << path(relative) << QStringLiteral("already-running");
        const QString program = arguments.takeFirst();
        if (!QProcess::startDetached(program, arguments, QString(), &pid))
            return 0;
        m_started.push_back(pid);
        for (int i = 0; i < 500 && recordedPids().size() == before; ++i)
            QTest::qWait(10);
        return pid;
    }

    // The PIDs of every fake player that has written a record.
    std::vector<qint64> recordedPids() const
    {
        std::vector<qint64> pids;
        for (const QString &name : QDir(logDir()).entryList(QDir::Files)) {
            bool ok = false;
            const qint64 pid = name.toLongLong(&ok);
            if (ok)
                pids.push_back(pid);
        }
        return pids;
    }

    // The arguments a fake player received.
    QStringList argumentsOf(qint64 pid) const
    {
        QFile file(logDir() + u'/' + QString::number(pid));
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("<no record>")};
        QStringList arguments;
        const QList<QByteArray> parts = file.readAll().split('\0');
        for (qsizetype i = 0; i + 1 < parts.size(); ++i)
            arguments << QString::fromUtf8(parts[i]);
        return arguments;
    }

    // Fake players started by the command under test (not by start()), by PID.
    std::vector<qint64> startedByCommand() const
    {
        std::vector<qint64> pids;
        for (const qint64 pid : recordedPids())
            if (argumentsOf(pid).value(0) != QStringLiteral("already-running"))
                pids.push_back(pid);
        return pids;
    }

    static bool alive(qint64 pid) { return ProcessList::read(QStringLiteral("/proc"), pid).pid == pid; }

    PlayerChoice choice(int kind, bool allowMany, const QString &customSuffix = {}) const
    {
        PlayerChoice choice;
        choice.kind = kind;
        choice.allowMany = allowMany;
        choice.playerPath = path(kCustomName) + customSuffix;
        choice.bundledFolders = {folder()};
        return choice;
    }

private:
    QTemporaryDir m_dir;
    std::vector<qint64> m_started;
};
