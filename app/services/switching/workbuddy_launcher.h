#pragma once

#include "core/platform/platform_paths.h"
#include "core/platform/process_runner.h"

#include <qcoro/qcorotask.h>

#include <chrono>

// Tells whether WorkBuddy runs, stops it (politely, then by force after a deadline) and
// starts it, through the platform's command-line tools.
class WorkBuddyLauncher {
public:
    static constexpr std::chrono::milliseconds defaultQuitDeadline{8000};
    static constexpr std::chrono::milliseconds defaultPollInterval{200};

    WorkBuddyLauncher(const PlatformPaths &paths, WorkBuddyProcess runner,
                      std::chrono::milliseconds quitDeadline = defaultQuitDeadline,
                      std::chrono::milliseconds pollInterval = defaultPollInterval);

    // Never fails: a probe that cannot run means "not running".
    QCoro::Task<bool> isRunning() const;
    // Returns once WorkBuddy is gone or was terminated by force.
    QCoro::Task<void> stop() const;
    // Returns once the system accepted the start request.
    QCoro::Task<void> start() const;

private:
    const PlatformPaths &m_paths;
    WorkBuddyProcess m_runner;
    std::chrono::milliseconds m_quitDeadline;
    std::chrono::milliseconds m_pollInterval;
};
