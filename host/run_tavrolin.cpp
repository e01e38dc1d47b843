#include "run_tavrolin.h"

#include "run_command.h"
#include "run_host.h"
#include "terminal_output.h"

#include <variant>

int runTavrolin(int argc, char **argv, AppServicesOptions options)
{
    QStringList arguments;
    for (int index = 1; index < argc; ++index) {
        arguments.append(QString::fromLocal8Bit(argv[index]));
    }
    const auto parsed = parseCommandLine(arguments);
    TerminalOutput terminal;
    if (const auto *error = std::get_if<CommandLineError>(&parsed)) {
        // The error names the user's arguments, whose newlines must not break its line.
        terminal.errLines(usageErrorText(CommandLineError{escapedForTerminal(error->text)}));
        return exitUsage;
    }
    const CommandLine &command = std::get<CommandLine>(parsed);
    if (command.kind == CommandLine::Kind::help) {
        terminal.outLines(helpText(command.helpFor));
        return exitSuccess;
    }
    if (command.kind != CommandLine::Kind::window) {
        return runCommand(argc, argv, command, arguments, std::move(options));
    }
    return runHost(argc, argv, std::move(options));
}
