#include "run_tavrolin.h"

#include "run_command.h"
#include "run_host.h"
#include "terminal_output.h"
#include "translations.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>

#include <variant>

namespace {

// What every start sets up on its application before any text is made: the name, the number
// formats the texts are written for, and the user's language.
void prepareApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tavrolin"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    installTranslations(QLocale::system());
}

// Help, a usage error or a command, in this process's QCoreApplication.
int runCommandLine(const QStringList &arguments, AppServicesOptions options)
{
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
    return runCommand(command, arguments, std::move(options));
}

} // namespace

int runTavrolin(int argc, char **argv, AppServicesOptions options)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    QStringList arguments;
    for (int index = 1; index < argc; ++index) {
        arguments.append(QString::fromLocal8Bit(argv[index]));
    }
    // Only the window needs the GUI application (and a display); help and commands run without.
    if (opensWindow(arguments)) {
        QApplication app(argc, argv);
        prepareApplication();
        return runHost(sinceStart, std::move(options));
    }
    QCoreApplication app(argc, argv);
    prepareApplication();
    return runCommandLine(arguments, std::move(options));
}
