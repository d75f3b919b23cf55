#pragma once

#include <QString>

#include <vector>

// One process as /proc shows it.
struct ProcessEntry
{
    qint64 pid = 0;
    qint64 uid = -1;       // real user id
    QString comm;          // the executable's file name, at most 15 characters
    QString firstArgument; // the first argument of its command line, as started
};

namespace ProcessList {
inline constexpr qsizetype kCommLength = 15;

// Every live process under procRoot; zombies and processes that vanish while read are left out.
std::vector<ProcessEntry> scan(const QString &procRoot = QStringLiteral("/proc"));
// One process, or an entry with pid 0 when it is gone or a zombie.
ProcessEntry read(const QString &procRoot, qint64 pid);

// A name without a trailing ".exe", letter case kept.
QString withoutExe(const QString &name);
// Whether the process carries this name: ".exe" and letter case ignored; a name longer than comm
// holds matches a cut comm by its start, or the file name of the first argument.
bool hasName(const ProcessEntry &process, const QString &name);
} // namespace ProcessList
