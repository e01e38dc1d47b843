#pragma once

#include "core/platform/process_runner.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// Carries out the macOS tool invocations that control WorkBuddy on the platform at hand.
// Callers always speak in macOS terms (/usr/bin/open, /usr/bin/osascript, pgrep, pkill).
class WorkBuddyTools {
public:
    virtual ~WorkBuddyTools() = default;
    virtual QCoro::Task<ProcessOutput> run(QString program, QStringList arguments) const = 0;

    // The implementation for the platform this program was built for.
    static const WorkBuddyTools &native();
};

// macOS has every tool: run them as asked.
class MacOSWorkBuddyTools final : public WorkBuddyTools {
public:
    QCoro::Task<ProcessOutput> run(QString program, QStringList arguments) const override;
};

// Linux lacks open and osascript: a bundle is started from Contents/MacOS detached, a URL
// goes to xdg-open, and the quit script becomes SIGTERM to WorkBuddy's processes.
class LinuxWorkBuddyTools final : public WorkBuddyTools {
public:
    QCoro::Task<ProcessOutput> run(QString program, QStringList arguments) const override;

    // "<X>.app/Contents/MacOS/<X>" for a bundle path "<X>.app".
    static QString bundleExecutable(const QString &bundlePath);

private:
    static QCoro::Task<ProcessOutput> open(QString target);
};

// The composition root's process runner: the native tools.
WorkBuddyProcess defaultWorkBuddyProcess();
