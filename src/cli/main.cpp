#include "base/heap_tuning.h"
#include "cli/cli_arguments.h"
#include "cli/cli_commands.h"
#include "cli/cli_output.h"
#include "store/store_lock.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    // Imports and exports of a million sources are millions of small allocations.
    useHugePagesForHeap();
    limitThreadHeaps(); // check runs: hundreds of players, each with threads of its own
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("shuxia-cli"));
    const CliArguments::ParseResult parsed = CliArguments::parse(QCoreApplication::arguments().mid(1));
    if (!parsed.parsed) {
        CliOutput::error(parsed.error);
        return CliArguments::kExitUsage;
    }
    // A wait for the window or another shuxia-cli is told once on stderr, and has its bound.
    if (parsed.parsed->waitSeconds)
        StoreLock::setWaitLimitMs(*parsed.parsed->waitSeconds * 1000);
    StoreLock::setReporter([](const QString &line) { CliOutput::error(line); });
    return CliCommands::run(*parsed.parsed);
}
