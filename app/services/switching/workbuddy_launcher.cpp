#include "services/switching/workbuddy_launcher.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/platform/platform.h"

#include <QCoreApplication>
#include <qcoro/qcorotimer.h>

namespace {

const QString probeTool = QStringLiteral("/usr/bin/pgrep");
const QString forceTool = QStringLiteral("/usr/bin/pkill");
const QString startTool = QStringLiteral("/usr/bin/open");

// Braced lists inside coroutine bodies trip GCC 12; build them out here.
QStringList single(const QString &argument)
{
    return QStringList{argument};
}

QString cannotStopText()
{
    return QCoreApplication::translate("WorkBuddyLauncher", "无法停止 WorkBuddy。");
}

QString automationDeniedText()
{
    return QCoreApplication::translate("WorkBuddyLauncher",
                                       "Tavrolin 无权让 WorkBuddy 退出：请在“系统设置 ▸ 隐私与安全性 ▸ 自动化”中允许 "
                                       "Tavrolin 控制 WorkBuddy，然后再试。");
}

// The quit request was refused because the user has not allowed Tavrolin to control
// WorkBuddy (errAEEventNotPermitted): terminating it instead would go behind their back.
bool quitNotPermitted(const ProcessOutput &answer)
{
    return answer.exitCode != 0 && answer.stdErr.contains(QStringLiteral("-1743"));
}

} // namespace

WorkBuddyLauncher::WorkBuddyLauncher(const PlatformPaths &paths, WorkBuddyProcess runner,
                                     std::chrono::milliseconds quitDeadline, std::chrono::milliseconds pollInterval,
                                     std::chrono::milliseconds forcedExitWait) :
    m_paths(paths),
    m_runner(std::move(runner)),
    m_quitDeadline(quitDeadline),
    m_pollInterval(pollInterval),
    m_forcedExitWait(forcedExitWait)
{
}

std::optional<QStringList> WorkBuddyLauncher::processMatch() const
{
    return Platform::workBuddyProcessMatch(m_paths.locateWorkBuddyApp());
}

QCoro::Task<bool> WorkBuddyLauncher::isRunning() const
{
    try {
        const std::optional<QStringList> match = processMatch();
        if (!match) {
            co_return false;
        }
        const ProcessOutput output = co_await m_runner(probeTool, *match);
        co_return output.exitCode == 0 && !output.stdOut.trimmed().isEmpty();
    } catch (...) {
        qCWarning(lcSwitch).noquote() << "cannot tell whether WorkBuddy runs, taken as not running:"
                                      << Log::currentErrorText();
        co_return false;
    }
}

QCoro::Task<bool> WorkBuddyLauncher::waitUntilGone(std::chrono::milliseconds within) const
{
    // The check comes before each wait, so a WorkBuddy already gone is noticed at once.
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (true) {
        const bool running = co_await isRunning();
        if (!running) {
            co_return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            co_return false;
        }
        co_await QCoro::sleepFor(m_pollInterval);
    }
}

QCoro::Task<void> WorkBuddyLauncher::stop() const
{
    const bool running = co_await isRunning();
    if (!running) {
        co_return;
    }
    const std::optional<QStringList> match = processMatch();
    if (!match) {
        co_return;
    }
    const Platform::ToolCall quit = Platform::politeQuitCommand(*match);
    const ProcessOutput asked = co_await m_runner(quit.program, quit.arguments);
    if (quitNotPermitted(asked)) {
        qCWarning(lcSwitch) << "the quit request was refused: Automation is not allowed for Tavrolin";
        throw StateError(automationDeniedText());
    }
    const bool quitPolitely = co_await waitUntilGone(m_quitDeadline);
    if (quitPolitely) {
        co_return;
    }

    qCWarning(lcSwitch) << "WorkBuddy did not quit within" << m_quitDeadline.count() << "ms; terminating it";
    const ProcessOutput forced = co_await m_runner(forceTool, *match);
    // 1 means no process matched any more, which is just as good.
    if (forced.exitCode != 0 && forced.exitCode != 1) {
        throw StateError(cannotStopText());
    }
    // Files are swapped only once WorkBuddy is gone: it writes its login state as it quits.
    const bool gone = co_await waitUntilGone(m_forcedExitWait);
    if (!gone) {
        qCWarning(lcSwitch) << "WorkBuddy still runs after it was terminated";
        throw StateError(cannotStopText());
    }
}

QCoro::Task<void> WorkBuddyLauncher::start() const
{
    const std::optional<QString> bundle = m_paths.locateWorkBuddyApp();
    if (!bundle) {
        throw StateError(QCoreApplication::translate("WorkBuddyLauncher", "未找到 WorkBuddy.app。"));
    }
    const ProcessOutput output = co_await m_runner(startTool, single(*bundle));
    if (output.exitCode != 0) {
        qCWarning(lcSwitch) << "WorkBuddy did not start:" << output.stdErr.trimmed();
        throw StateError(QCoreApplication::translate("WorkBuddyLauncher", "无法启动 WorkBuddy。"));
    }
}
