#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

// The command line of shuxia-cli: "[--home DIR] [--wait SECONDS] COMMAND [ARGUMENTS] [OPTIONS]", options in any
// place, as "--name value" or "--name=value"; "--" ends the options.
namespace CliArguments {

enum ExitCode : int {
    kExitOk = 0,
    kExitFailed = 1,        // the work failed (a file, the store, the engine)
    kExitUsage = 2,         // the command line is wrong
    kExitInterrupted = 130, // a check stopped by Ctrl-C (128 + SIGINT, as shells report it)
};

struct OptionSpec
{
    QString name;        // without the leading "--"
    QString valueName;   // empty: a flag without value
    QStringList choices; // the only values taken (letter case ignored); empty: any value
    QString help;
};

struct CommandSpec
{
    QString name;
    QString arguments; // how the positional arguments read in the synopsis
    int minArguments = 0;
    int maxArguments = 0; // -1: no limit
    QString summary;
    QString details;
    std::vector<OptionSpec> options;
};

const std::vector<CommandSpec> &commands();
const CommandSpec *findCommand(const QString &name);

struct ParsedCommand
{
    QString command;                    // empty: none given
    QString home;                       // --home, empty when not given
    std::optional<int> waitSeconds;     // --wait: the longest wait for another program's lock
    bool help = false;                  // --help or -h, or the command "help"
    std::map<QString, QString> options; // name -> value ("" for a flag); the last one given wins
    QStringList arguments;              // positional arguments after the command

    bool has(const QString &option) const { return options.count(option) != 0; }
    QString value(const QString &option) const;
};

// The parse, or the one-line reason why the command line is not usable. A choice value comes
// back in the spelling of the choice list.
struct ParseResult
{
    std::optional<ParsedCommand> parsed;
    QString error;
};
ParseResult parse(const QStringList &arguments);

// The help of the whole tool (command empty) or of one command.
QString helpText(const QString &command = QString());

} // namespace CliArguments
