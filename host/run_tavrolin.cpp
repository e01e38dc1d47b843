#include "run_tavrolin.h"

#include "run_command.h"
#include "run_host.h"

#include "ui/app_startup.h"

#include <cstdio>
#include <variant>

int runTavrolin(int argc, char **argv, AppServicesOptions options)
{
    QStringList arguments;
    for (int index = 1; index < argc; ++index) {
        arguments.append(QString::fromLocal8Bit(argv[index]));
    }
    const auto parsed = parseCommandLine(arguments);
    if (const auto *error = std::get_if<CommandLineError>(&parsed)) {
        std::fputs(usageErrorText(*error).toUtf8().constData(), stderr);
        return exitUsage;
    }
    const CommandLine &command = std::get<CommandLine>(parsed);
    if (command.kind == CommandLine::Kind::help) {
        std::fputs(helpText(command.helpFor).toUtf8().constData(), stdout);
        return exitSuccess;
    }
    if (command.kind != CommandLine::Kind::window) {
        return runCommand(argc, argv, command, arguments, std::move(options));
    }
    AppStartup::setServicesOptions(std::move(options));
    return runHost(argc, argv);
}
