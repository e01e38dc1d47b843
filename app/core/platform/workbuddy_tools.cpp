#include "core/platform/workbuddy_tools.h"

#include "core/utils/fs.h"

#include <QFileInfo>
#include <QProcess>

namespace {

const QString openTool = QStringLiteral("/usr/bin/open");
const QString osascriptTool = QStringLiteral("/usr/bin/osascript");
const QString quitScript = QStringLiteral("tell application \"WorkBuddy\" to quit");

} // namespace

const WorkBuddyTools &WorkBuddyTools::native()
{
#ifdef Q_OS_MACOS
    static const MacOSWorkBuddyTools tools;
#else
    static const LinuxWorkBuddyTools tools;
#endif
    return tools;
}

QCoro::Task<ProcessOutput> MacOSWorkBuddyTools::run(QString program, QStringList arguments) const
{
    co_return co_await runProcess(std::move(program), std::move(arguments));
}

QString LinuxWorkBuddyTools::bundleExecutable(const QString &bundlePath)
{
    QString bundle = bundlePath;
    while (bundle.size() > 1 && bundle.endsWith(u'/')) {
        bundle.chop(1);
    }
    const QString name = QFileInfo(bundle).completeBaseName();
    return Fs::join({bundle, QStringLiteral("Contents"), QStringLiteral("MacOS"), name});
}

QCoro::Task<ProcessOutput> LinuxWorkBuddyTools::open(QString target)
{
    if (!target.endsWith(QStringLiteral(".app")) && !target.endsWith(QStringLiteral(".app/"))) {
        QStringList arguments;
        arguments.append(target);
        co_return co_await runProcess(QStringLiteral("xdg-open"), arguments);
    }
    ProcessOutput output;
    const QString executable = bundleExecutable(target);
    // Like open(1): the application outlives the request that started it.
    if (!QProcess::startDetached(executable, QStringList())) {
        output.exitCode = 1;
        output.stdErr = QStringLiteral("cannot start %1").arg(executable);
    }
    co_return output;
}

QCoro::Task<ProcessOutput> LinuxWorkBuddyTools::run(QString program, QStringList arguments) const
{
    if (program == openTool && arguments.size() == 1) {
        co_return co_await open(arguments.first());
    }
    if (program == osascriptTool && arguments == QStringList{QStringLiteral("-e"), quitScript}) {
        const QStringList quitArguments{QStringLiteral("-TERM"), QStringLiteral("-f"),
                                        QStringLiteral("WorkBuddy.app/Contents")};
        co_return co_await runProcess(QStringLiteral("/usr/bin/pkill"), quitArguments);
    }
    co_return co_await runProcess(std::move(program), std::move(arguments));
}

WorkBuddyProcess defaultWorkBuddyProcess()
{
    const WorkBuddyTools *tools = &WorkBuddyTools::native();
    return [tools](QString program, QStringList arguments) {
        return tools->run(std::move(program), std::move(arguments));
    };
}
