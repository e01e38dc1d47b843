#pragma once

#include "core/platform/platform_paths.h"
#include "core/platform/process_runner.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

// Tells whether the user's own WorkBuddy runs, stops it (politely, then by force after a
// deadline) and starts it, through the platform's command-line tools. Every probe and signal
// is limited to this user's WorkBuddy (Platform::workBuddyProcessMatch): another user's, or a
// copy below another HOME, is neither counted nor touched.
class WorkBuddyLauncher {
public:
    static constexpr std::chrono::milliseconds defaultQuitDeadline{8000};
    static constexpr std::chrono::milliseconds defaultPollInterval{200};
    // How long WorkBuddy may take to go once it was terminated by force.
    static constexpr std::chrono::milliseconds defaultForcedExitWait{3000};

    WorkBuddyLauncher(const PlatformPaths &paths, WorkBuddyProcess runner,
                      std::chrono::milliseconds quitDeadline = defaultQuitDeadline,
                      std::chrono::milliseconds pollInterval = defaultPollInterval,
                      std::chrono::milliseconds forcedExitWait = defaultForcedExitWait);

    // Never fails: a probe that cannot run means "not running".
    QCoro::Task<bool> isRunning() const;
    // Returns once no WorkBuddy of the user is left; fails with "无法停止 WorkBuddy。" when one
    // still runs after the forced termination.
    QCoro::Task<void> stop() const;
    // Returns once the system accepted the start request.
    QCoro::Task<void> start() const;

private:
    // The pgrep/pkill arguments for this user's WorkBuddy; none when nothing can match.
    [[nodiscard]] std::optional<QStringList> processMatch() const;
    // Polls until no WorkBuddy is left or the time is up; true when it is gone.
    QCoro::Task<bool> waitUntilGone(std::chrono::milliseconds within) const;

    const PlatformPaths &m_paths;
    WorkBuddyProcess m_runner;
    std::chrono::milliseconds m_quitDeadline;
    std::chrono::milliseconds m_pollInterval;
    std::chrono::milliseconds m_forcedExitWait;
};
