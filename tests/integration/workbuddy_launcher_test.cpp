#include "run_task.h"
#include "support/temp_home.h"
#include "support/workbuddy_fixture.h"

#include "core/errors.h"
#include "core/platform/workbuddy_tools.h"
#include "services/switching/workbuddy_launcher.h"

#include <QDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <deque>

namespace {

using namespace std::chrono_literals;

struct Call {
    QString program;
    QStringList arguments;
    bool operator==(const Call &) const = default;
};

// Answers each tool from a script; the probe answers from its own queue.
class ScriptedRunner {
public:
    WorkBuddyProcess runner()
    {
        return [this](QString program, QStringList arguments) { return run(std::move(program), std::move(arguments)); };
    }

    QCoro::Task<ProcessOutput> run(QString program, QStringList arguments)
    {
        calls.push_back({program, arguments});
        if (program == QStringLiteral("/usr/bin/pgrep")) {
            if (probes.empty()) {
                co_return ProcessOutput{1, {}, {}};
            }
            const ProcessOutput next = probes.front();
            if (probes.size() > 1) {
                probes.pop_front();
            }
            co_return next;
        }
        if (program == QStringLiteral("/usr/bin/pkill")) {
            co_return ProcessOutput{forceExitCode, {}, {}};
        }
        if (program == QStringLiteral("/usr/bin/open")) {
            co_return ProcessOutput{openExitCode, {}, {}};
        }
        co_return ProcessOutput{};
    }

    [[nodiscard]] int count(const QString &program) const
    {
        return int(
            std::count_if(calls.begin(), calls.end(), [&](const Call &call) { return call.program == program; }));
    }

    std::deque<ProcessOutput> probes;
    int forceExitCode = 0;
    int openExitCode = 0;
    std::vector<Call> calls;
};

const ProcessOutput running{0, QStringLiteral("4242\n"), {}};
const ProcessOutput gone{1, {}, {}};

QString stateErrorOf(QCoro::Task<void> task)
{
    try {
        runTask(std::move(task));
    } catch (const AppError &error) {
        return error.text();
    }
    return QStringLiteral("(no error)");
}

class LauncherTest : public ::testing::Test {
protected:
    TempHome home;
    MacOSPaths paths = home.paths();
    ScriptedRunner script;
    WorkBuddyLauncher launcher{paths, script.runner(), 600ms, 20ms};
};

TEST_F(LauncherTest, ProbeDecidesWhetherWorkBuddyRuns)
{
    script.probes = {running};
    EXPECT_TRUE(runTask(launcher.isRunning()));
    EXPECT_EQ(script.calls.front(), (Call{QStringLiteral("/usr/bin/pgrep"),
                                          {QStringLiteral("-f"), QStringLiteral("WorkBuddy.app/Contents")}}));
    for (const ProcessOutput &notRunning :
         {ProcessOutput{0, QStringLiteral(" \n\t"), {}}, gone, ProcessOutput{2, QStringLiteral("123"), {}}}) {
        script.probes = {notRunning};
        EXPECT_FALSE(runTask(launcher.isRunning()));
    }
    const WorkBuddyLauncher failing(paths, [](QString, QStringList) -> QCoro::Task<ProcessOutput> {
        throw FileSystemError(QStringLiteral("cannot run"));
    });
    EXPECT_FALSE(runTask(failing.isRunning()));
}

TEST_F(LauncherTest, StopDoesNothingWhenWorkBuddyIsNotRunning)
{
    script.probes = {ProcessOutput{0, QStringLiteral("   "), {}}};
    runTask(launcher.stop());
    EXPECT_EQ(script.calls.size(), 1u);
}

TEST_F(LauncherTest, StopReturnsOnceWorkBuddyQuitWithoutForce)
{
    script.probes = {running, running, running, gone};
    runTask(launcher.stop());
    EXPECT_EQ(script.calls[1],
              (Call{QStringLiteral("/usr/bin/osascript"),
                    {QStringLiteral("-e"), QStringLiteral("tell application \"WorkBuddy\" to quit")}}));
    EXPECT_EQ(script.count(QStringLiteral("/usr/bin/pgrep")), 4);
    EXPECT_EQ(script.count(QStringLiteral("/usr/bin/pkill")), 0);
}

TEST_F(LauncherTest, StopForcesTerminationOnceAtTheDeadline)
{
    script.probes = {running};
    for (const int exitCode : {0, 1}) {
        script.calls.clear();
        script.forceExitCode = exitCode;
        runTask(launcher.stop());
        ASSERT_EQ(script.count(QStringLiteral("/usr/bin/pkill")), 1);
        EXPECT_EQ(script.calls.back(), (Call{QStringLiteral("/usr/bin/pkill"),
                                             {QStringLiteral("-f"), QStringLiteral("WorkBuddy.app/Contents")}}));
        EXPECT_GT(script.count(QStringLiteral("/usr/bin/pgrep")), 2);
    }
    script.forceExitCode = 3;
    EXPECT_EQ(stateErrorOf(launcher.stop()), QStringLiteral("Bad state: 无法停止 WorkBuddy。"));
}

TEST_F(LauncherTest, StartOpensTheBundle)
{
    EXPECT_EQ(stateErrorOf(launcher.start()), QStringLiteral("Bad state: 未找到 WorkBuddy.app。"));
    EXPECT_TRUE(script.calls.empty());

    const QString bundle = home.file(QStringLiteral("Applications/WorkBuddy.app"));
    QDir().mkpath(bundle);
    runTask(launcher.start());
    EXPECT_EQ(script.calls, (std::vector<Call>{{QStringLiteral("/usr/bin/open"), {bundle}}}));

    script.openExitCode = 1;
    EXPECT_EQ(stateErrorOf(launcher.start()), QStringLiteral("Bad state: 无法启动 WorkBuddy。"));
}

TEST(WorkBuddyToolsTest, BundleExecutableIsInsideContentsMacOS)
{
    EXPECT_EQ(bundleExecutable(QStringLiteral("/x/WorkBuddy.app")),
              QStringLiteral("/x/WorkBuddy.app/Contents/MacOS/WorkBuddy"));
    EXPECT_EQ(bundleExecutable(QStringLiteral("/x/Other.app/")), QStringLiteral("/x/Other.app/Contents/MacOS/Other"));
}

// The real tools against the stand-in.
class LauncherWithStandInTest : public ::testing::Test {
protected:
    TempHome home;
    MacOSPaths paths = home.paths();
    StandInApp standIn{home};
    WorkBuddyLauncher launcher{paths, defaultWorkBuddyProcess(), 1500ms, 50ms};
};

TEST_F(LauncherWithStandInTest, StartsAndQuitsTheStandIn)
{
    EXPECT_FALSE(runTask(launcher.isRunning()));
    runTask(launcher.start());
    ASSERT_TRUE(standIn.waitForReport().has_value());
    EXPECT_TRUE(runTask(launcher.isRunning()));
    EXPECT_EQ(standIn.processCount(), 1);

    runTask(launcher.stop());
    EXPECT_TRUE(standIn.waitUntilGone());
    EXPECT_FALSE(runTask(launcher.isRunning()));
}

TEST_F(LauncherWithStandInTest, IgnoredQuitIsFollowedByForcedTermination)
{
    standIn.setControl(QJsonObject{{QStringLiteral("ignoreQuit"), 1}});
    runTask(launcher.start());
    ASSERT_TRUE(standIn.waitForReport().has_value());

    runTask(launcher.stop());
    EXPECT_TRUE(standIn.waitUntilGone());
}

TEST_F(LauncherWithStandInTest, BundleWithoutItsProgramCannotStart)
{
    QFile::remove(standIn.executable());
    EXPECT_EQ(stateErrorOf(launcher.start()), QStringLiteral("Bad state: 无法启动 WorkBuddy。"));
}

} // namespace
