#pragma once

#include "cli/cli_arguments.h"

// The subcommands. Each returns the process's exit code (CliArguments::ExitCode) and has
// written its output and, for a failure, one error line.
namespace CliCommands {

int run(const CliArguments::ParsedCommand &command);

int importFiles(const CliArguments::ParsedCommand &command);
int listSources(const CliArguments::ParsedCommand &command);
int checkSources(const CliArguments::ParsedCommand &command);
int exportSources(const CliArguments::ParsedCommand &command);
int purgeSources(const CliArguments::ParsedCommand &command);
int dedupeSources(const CliArguments::ParsedCommand &command);
int clearSources(const CliArguments::ParsedCommand &command);

} // namespace CliCommands
