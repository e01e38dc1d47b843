#include "run_command.h"

#include "terminal_output.h"

#include "commands/command_runner.h"
#include "commands/instance_channel.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/platform/macos_paths.h"
#include "core/platform/platform.h"

#include <QCoreApplication>
#include <QLoggingCategory>

namespace {

QCoro::Task<int> runHere(CommandLine command, AppServicesOptions options, std::shared_ptr<CommandOutput> output)
{
    std::shared_ptr<AppServices> services;
    try {
        services = co_await AppServices::create(std::move(options));
    } catch (const std::exception &error) {
        output->err(errorText(error));
        co_return exitFailure;
    }
    AccountSession session(services);
    CommandRunner runner(session, output);
    co_return co_await runner.run(std::move(command));
}

} // namespace

int runCommand(const CommandLine &command, const QStringList &arguments, AppServicesOptions options)
{
    const auto output = std::make_shared<TerminalOutput>();
    const MacOSPaths paths = MacOSPaths::fromEnvironment();
    if (paths.home().isEmpty()) {
        output->err(AppServices::noHomeText());
        return exitFailure;
    }
    if (const std::optional<int> answered =
            InstanceChannel::forward(InstanceChannel::socketPath(paths.appSupportDir()), arguments, *output)) {
        return *answered;
    }
    // What happened goes to the log file; standard error is for progress and errors.
    if (!Log::installFile(Platform::logDirectory(paths.home()), Log::defaultMaxBytes, Log::Echo::fileOnly)) {
        QLoggingCategory::setFilterRules(QStringLiteral("tavrolin.*.info=false"));
    }
    return QCoro::waitFor(runHere(command, std::move(options), output));
}
