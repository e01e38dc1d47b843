#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

// What a finished child process left behind.
struct ProcessOutput {
    int exitCode = 0;
    QString stdOut;
    QString stdErr;
};

// Runs an executable directly (no shell, inherited environment and working directory),
// waits for it to exit and yields its exit code and captured output. Fails with a
// FileSystemError when the executable cannot be started.
using WorkBuddyProcess = std::function<QCoro::Task<ProcessOutput>(QString program, QStringList arguments)>;

// The plain runner on the real system.
QCoro::Task<ProcessOutput> runProcess(QString program, QStringList arguments);
