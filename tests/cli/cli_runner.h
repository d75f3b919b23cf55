#pragma once

#include "base/settings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QtTest>

#include <functional>

// Runs the real shuxia-cli executable, as a user's shell would.
struct CliResult
{
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;

    // The error lines on stderr.
    QStringList errorLines() const { return err.split(u'\n', Qt::SkipEmptyParts); }
};

inline QString cliExecutable()
{
    return QStringLiteral(SHUXIA_CLI_EXE);
}

// The child never sees the test's own SHUXIA_HOME: every call names its home itself.
inline void prepareCli(QProcess &process)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("SHUXIA_HOME"));
    process.setProcessEnvironment(environment);
    process.setProgram(cliExecutable());
}

// Starts the tool; finishCli() (or the caller's kill) ends it.
inline void startCli(QProcess &process, const QStringList &arguments)
{
    prepareCli(process);
    process.setArguments(arguments);
    process.start();
    process.waitForStarted();
}

// Waits for a started tool and collects what it said; one still running at timeoutMs is killed.
inline CliResult finishCli(QProcess &process, int timeoutMs = 60000)
{
    CliResult result;
    // A process that ended already is not waited for (waitForFinished() would answer false).
    result.finished = process.state() == QProcess::NotRunning || process.waitForFinished(timeoutMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

inline CliResult runCli(const QStringList &arguments, int timeoutMs = 60000)
{
    QProcess process;
    startCli(process, arguments);
    return finishCli(process, timeoutMs);
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// "--home DIR" and the command's own arguments.
inline QStringList inHome(const QString &home, const QStringList &arguments)
{
    return QStringList{QStringLiteral("--home"), home} + arguments;
}

// pz.ini of a home, written the way the settings window writes it.
inline bool writeIni(const QString &home, const std::function<void(Settings &)> &change)
{
    Settings settings;
    change(settings);
    return saveSettings(settings, QDir(home).filePath(QStringLiteral("pz.ini")));
}
