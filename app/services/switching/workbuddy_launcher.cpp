#include "services/switching/workbuddy_launcher.h"

#include "core/log.h"
#include "core/errors.h"

#include <qcoro/qcorotimer.h>

namespace {

const QString processPattern = QStringLiteral("WorkBuddy.app/Contents");
const QString probeTool = QStringLiteral("/usr/bin/pgrep");
const QString quitTool = QStringLiteral("/usr/bin/osascript");
const QString forceTool = QStringLiteral("/usr/bin/pkill");
const QString startTool = QStringLiteral("/usr/bin/open");
const QStringList matchArguments{QStringLiteral("-f"), processPattern};
const QStringList quitArguments{QStringLiteral("-e"), QStringLiteral("tell application \"WorkBuddy\" to quit")};

// Braced lists inside coroutine bodies trip GCC 12; build them out here.
QStringList single(const QString &argument)
{
    return QStringList{argument};
}

} // namespace

WorkBuddyLauncher::WorkBuddyLauncher(const PlatformPaths &paths, WorkBuddyProcess runner,
                                     std::chrono::milliseconds quitDeadline, std::chrono::milliseconds pollInterval) :
    m_paths(paths),
    m_runner(std::move(runner)),
    m_quitDeadline(quitDeadline),
    m_pollInterval(pollInterval)
{
}

QCoro::Task<bool> WorkBuddyLauncher::isRunning() const
{
    try {
        const ProcessOutput output = co_await m_runner(probeTool, matchArguments);
        co_return output.exitCode == 0 && !output.stdOut.trimmed().isEmpty();
    } catch (...) {
        qCWarning(lcSwitch).noquote() << "cannot tell whether WorkBuddy runs, taken as not running:"
                                      << Log::currentErrorText();
        co_return false;
    }
}

QCoro::Task<void> WorkBuddyLauncher::stop() const
{
    const bool running = co_await isRunning();
    if (!running) {
        co_return;
    }
    co_await m_runner(quitTool, quitArguments);

    const auto deadline = std::chrono::steady_clock::now() + m_quitDeadline;
    while (std::chrono::steady_clock::now() < deadline) {
        const bool stillRunning = co_await isRunning();
        if (!stillRunning) {
            co_return;
        }
        co_await QCoro::sleepFor(m_pollInterval);
    }

    const ProcessOutput forced = co_await m_runner(forceTool, matchArguments);
    // 1 means no process matched any more, which is just as good.
    if (forced.exitCode != 0 && forced.exitCode != 1) {
        throw StateError(QStringLiteral("无法停止 WorkBuddy。"));
    }
}

QCoro::Task<void> WorkBuddyLauncher::start() const
{
    const std::optional<QString> bundle = m_paths.locateWorkBuddyApp();
    if (!bundle) {
        throw StateError(QStringLiteral("未找到 WorkBuddy.app。"));
    }
    const ProcessOutput output = co_await m_runner(startTool, single(*bundle));
    if (output.exitCode != 0) {
        throw StateError(QStringLiteral("无法启动 WorkBuddy。"));
    }
}
