// Performs one account switch through the facade in the HOME it is given, the way the
// accounts screen does, and reports every crash point it passes on standard output as
// "point <name>". With a positive N it kills itself with SIGKILL at the N-th point, so a
// test can look at what a crash at exactly that moment leaves behind.
//
//   switch_crash_driver <target uid> [N]
//
// Exit code 0 after a successful switch, 1 when the switch failed, 2 for bad usage.

#include "run_task.h"

#include "facade/app_services.h"
#include "core/errors.h"
#include "core/utils/crash_point.h"
#include "switch_scenario.h"

#include <QCoreApplication>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

std::atomic<long> pointsReached{0};
long killAt = 0;

void writeLine(const std::string &line)
{
    // One write per line: points may be reached on worker threads.
    (void)!::write(STDOUT_FILENO, line.data(), line.size());
}

void onCrashPoint(const char *name)
{
    writeLine(std::string("point ") + name + '\n');
    if (++pointsReached == killAt) {
        ::raise(SIGKILL);
    }
}

std::optional<AccountProfile> savedProfile(AppServices &services, const QString &uid)
{
    for (const AccountProfile &profile : runTask(services.store().list())) {
        if (profile.uid == uid) {
            return profile;
        }
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2 || arguments.size() > 3) {
        writeLine("usage: switch_crash_driver <target uid> [kill at point N]\n");
        return 2;
    }
    if (arguments.size() == 3) {
        killAt = arguments.at(2).toLong();
    }
    CrashPoint::install(&onCrashPoint);

    const QString home = qEnvironmentVariable("HOME");
    AppServices services(MacOSPaths(home, home + QStringLiteral("/SystemApplications")),
                         SwitchScenario::shortTimings());
    const std::optional<AccountProfile> target = savedProfile(services, arguments.at(1));
    if (!target) {
        writeLine("no such saved account\n");
        return 2;
    }
    try {
        const AccountSwitcherData data = runTask(services.switchTo(*target));
        writeLine("switched to " + data.currentUid.value_or(QString()).toStdString() + '\n');
        return 0;
    } catch (const PlainError &error) {
        writeLine("switch failed: " + error.message().toStdString() + '\n');
    } catch (const AppError &error) {
        writeLine("switch failed: " + error.text().toStdString() + '\n');
    }
    return 1;
}
