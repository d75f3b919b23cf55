/*
 * Reads processes from a /proc-style tree. scan lists the numeric directories, and read builds one
 * entry per PID from its stat, status, comm and cmdline files, dropping zombies, dead processes
 * and entries whose owner cannot be read. hasName matches a wanted name against those fields,
 * ignoring case and ".exe".
 */
#include "player/process_list.h"

#include <QDir>
#include <QFile>

namespace ProcessList {

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The state letter follows the ")" that closes the command name in /proc/PID/stat.
char stateOf(const QByteArray &stat)
{
    // lastIndexOf is used because the command name itself may contain ")"; the state sits two
    // bytes on, after a space. An unreadable, empty stat gives '?'.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0 || close + 2 >= stat.size())
        return '?';
    return stat.at(close + 2);
}

qint64 realUidOf(const QByteArray &status)
{
    for (const QByteArray &line : status.split('\n')) {
        if (!line.startsWith("Uid:"))
            continue;
        // The Uid line lists the real, effective, saved and filesystem ids; the first is the real
        // one.
        const QList<QByteArray> fields = line.mid(4).simplified().split(' ');
        bool ok = false;
        const qint64 uid = fields.value(0).toLongLong(&ok);
        return ok ? uid : -1;
    }
    return -1;
}

QString baseName(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace

ProcessEntry read(const QString &procRoot, qint64 pid)
{
    const QString dir = procRoot + u'/' + QString::number(pid);
    const QByteArray stat = readAll(dir + QStringLiteral("/stat"));
    const char state = stateOf(stat);
    // '?' also covers a process that vanished before stat was read.
    if (state == '?' || state == 'Z' || state == 'X')
        return {};
    const QByteArray status = readAll(dir + QStringLiteral("/status"));
    ProcessEntry entry;
    entry.pid = pid;
    entry.uid = realUidOf(status);
    QByteArray comm = readAll(dir + QStringLiteral("/comm"));
    if (comm.endsWith('\n'))
        comm.chop(1);
    entry.comm = QString::fromUtf8(comm);
    const QByteArray cmdline = readAll(dir + QStringLiteral("/cmdline"));
    // Arguments are NUL-separated; with no NUL, indexOf gives -1 and left keeps the whole buffer.
    entry.firstArgument = QString::fromUtf8(cmdline.left(cmdline.indexOf('\0')));
    if (entry.uid < 0)
        return {};
    return entry;
}

std::vector<ProcessEntry> scan(const QString &procRoot)
{
    std::vector<ProcessEntry> processes;
    const QStringList names = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        bool isPid = false;
        const qint64 pid = name.toLongLong(&isPid);
        // Skips non-numeric entries such as "self".
        if (!isPid || pid <= 0)
            continue;
        ProcessEntry entry = read(procRoot, pid);
        if (entry.pid != 0)
            processes.push_back(std::move(entry));
    }
    return processes;
}

QString withoutExe(const QString &name)
{
    if (name.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
        return name.chopped(4);
    return name;
}

bool hasName(const ProcessEntry &process, const QString &name)
{
    const QString wanted = withoutExe(name);
    if (wanted.isEmpty())
        return false;
    if (withoutExe(process.comm).compare(wanted, Qt::CaseInsensitive) == 0)
        return true;
    // comm is cut at 15 characters, so a 20-character name matches a comm equal to its first 15;
    // this test compares the name as given, ".exe" included.
    if (process.comm.size() == kCommLength && name.size() > kCommLength
        && name.startsWith(process.comm, Qt::CaseInsensitive))
        return true;
    const QString first = baseName(process.firstArgument);
    return !first.isEmpty() && withoutExe(first).compare(wanted, Qt::CaseInsensitive) == 0;
}

} // namespace ProcessList
