#include "run_task.h"
#include "support/temp_home.h"
#include "support/workbuddy_fixture.h"

#include "core/errors.h"
#include "core/platform/platform.h"
#include "core/platform/workbuddy_tools.h"
#include "core/utils/file_descriptor.h"
#include "services/switching/workbuddy_launcher.h"

#include <QDir>
#include <QJsonArray>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <deque>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
            if (goneOnceForced && forced() > 0) {
                co_return ProcessOutput{1, {}, {}};
            }
            if (probes.empty()) {
                co_return ProcessOutput{1, {}, {}};
            }
            const ProcessOutput next = probes.front();
            if (probes.size() > 1) {
                probes.pop_front();
            }
            co_return next;
        }
        if (Call{program, arguments} == quitCall()) {
            co_return quitAnswer;
        }
        if (Call{program, arguments} == forceCall()) {
            co_return ProcessOutput{forceExitCode, {}, {}};
        }
        if (program == QStringLiteral("/usr/bin/open")) {
            co_return ProcessOutput{openExitCode, {}, {}};
        }
        co_return ProcessOutput{};
    }

    // The force tool with the same match as the probe (on Linux the polite quit is a pkill too).
    [[nodiscard]] Call forceCall() const { return {QStringLiteral("/usr/bin/pkill"), match}; }
    [[nodiscard]] Call quitCall() const
    {
        const Platform::ToolCall quit = Platform::politeQuitCommand(match);
        return {quit.program, quit.arguments};
    }
    [[nodiscard]] int forced() const { return int(std::count(calls.begin(), calls.end(), forceCall())); }

    [[nodiscard]] int count(const QString &program) const
    {
        return int(
            std::count_if(calls.begin(), calls.end(), [&](const Call &call) { return call.program == program; }));
    }

    QStringList match;
    std::deque<ProcessOutput> probes;
    // WorkBuddy goes when it is terminated by force.
    bool goneOnceForced = true;
    ProcessOutput quitAnswer;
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
    LauncherTest()
    {
        QDir().mkpath(bundle);
        script.match = match;
    }

    TempHome home;
    MacOSPaths paths = home.paths();
    QString bundle = home.file(QStringLiteral("Applications/WorkBuddy.app"));
    // Every probe and signal names this user's WorkBuddy alone.
    QStringList match = Platform::workBuddyProcessMatch(bundle).value();
    ScriptedRunner script;
    WorkBuddyLauncher launcher{paths, script.runner(), 600ms, 20ms, 300ms};
};

TEST_F(LauncherTest, ProbeDecidesWhetherWorkBuddyRuns)
{
    ASSERT_TRUE(match.contains(QStringLiteral("-u")));
    EXPECT_EQ(match.at(match.indexOf(QStringLiteral("-u")) + 1), QString::number(::geteuid()));
    script.probes = {running};
    EXPECT_TRUE(runTask(launcher.isRunning()));
    EXPECT_EQ(script.calls.front(), (Call{QStringLiteral("/usr/bin/pgrep"), match}));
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
    const Platform::ToolCall quit = Platform::politeQuitCommand(match);
    EXPECT_EQ(script.calls[1], (Call{quit.program, quit.arguments}));
    EXPECT_EQ(script.count(QStringLiteral("/usr/bin/pgrep")), 4);
    EXPECT_EQ(script.forced(), 0);
}

TEST_F(LauncherTest, StopForcesTerminationOnceAtTheDeadline)
{
    script.probes = {running};
    for (const int exitCode : {0, 1}) {
        script.calls.clear();
        script.forceExitCode = exitCode;
        runTask(launcher.stop());
        EXPECT_EQ(script.forced(), 1);
        EXPECT_GT(script.count(QStringLiteral("/usr/bin/pgrep")), 2);
        // Gone is seen, not assumed: a probe follows the force tool.
        EXPECT_EQ(script.calls.back().program, QStringLiteral("/usr/bin/pgrep"));
    }
    script.calls.clear();
    script.forceExitCode = 3;
    EXPECT_EQ(stateErrorOf(launcher.stop()), QStringLiteral("Bad state: 无法停止 WorkBuddy。"));
}

TEST_F(LauncherTest, WorkBuddyThatOutlivesTheForcedTerminationFailsTheStop)
{
    script.probes = {running};
    script.goneOnceForced = false;
    EXPECT_EQ(stateErrorOf(launcher.stop()), QStringLiteral("Bad state: 无法停止 WorkBuddy。"));
    EXPECT_EQ(script.forced(), 1);
    EXPECT_EQ(script.calls.back().program, QStringLiteral("/usr/bin/pgrep"));
}

TEST_F(LauncherTest, AQuitTheUserHasNotAllowedSaysWhereToAllowItAndForcesNothing)
{
    // What osascript answers on a Mac where Automation for Tavrolin is turned off.
    script.probes = {running};
    script.quitAnswer = {
        1, {}, QStringLiteral("execution error: Not authorized to send Apple events to WorkBuddy. (-1743)")};
    const QString error = stateErrorOf(launcher.stop());
    EXPECT_TRUE(error.contains(QStringLiteral("系统设置 ▸ 隐私与安全性 ▸ 自动化"))) << error.toStdString();
    EXPECT_EQ(script.forced(), 0);

    // Any other failure of the request leaves the forced termination as the way out.
    script.calls.clear();
    script.quitAnswer = {
        1, {}, QStringLiteral("execution error: WorkBuddy got an error: Connection is invalid. (-609)")};
    runTask(launcher.stop());
    EXPECT_EQ(script.forced(), 1);
}

TEST_F(LauncherTest, StartOpensTheBundle)
{
    QDir(bundle).removeRecursively();
    EXPECT_EQ(stateErrorOf(launcher.start()), QStringLiteral("Bad state: 未找到 WorkBuddy.app。"));
    EXPECT_TRUE(script.calls.empty());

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
    WorkBuddyLauncher launcher{paths, defaultWorkBuddyProcess(), 1500ms, 50ms, 1500ms};
};

TEST_F(LauncherWithStandInTest, WorkBuddyOfAnotherHomeOrUserIsNeitherCountedNorSignalled)
{
    // Another HOME's copy, and (as root) this HOME's own program run by another user: both
    // match "WorkBuddy.app/Contents", and both ignore quit requests and count them.
    DecoyStandIn otherHome;
    std::unique_ptr<DecoyStandIn> otherUser;
    if (::geteuid() == 0) {
        for (QString path = standIn.executable(); path != home.path(); path = QFileInfo(path).path()) {
            ::chmod(QFile::encodeName(QFileInfo(path).path()).constData(), 0755);
        }
        otherUser = DecoyStandIn::asOtherUser(standIn.executable());
    }
    std::vector<const DecoyStandIn *> decoys{&otherHome};
    if (otherUser) {
        decoys.push_back(otherUser.get());
    }
    for (const DecoyStandIn *decoy : decoys) {
        ASSERT_TRUE(decoy->waitUntilLoaded());
    }

    EXPECT_FALSE(runTask(launcher.isRunning()));
    runTask(launcher.stop());
    runTask(launcher.start());
    ASSERT_TRUE(standIn.waitForReport().has_value());
    EXPECT_TRUE(runTask(launcher.isRunning()));
    runTask(launcher.stop());
    EXPECT_TRUE(standIn.waitUntilGone());
    EXPECT_FALSE(runTask(launcher.isRunning()));

    for (const DecoyStandIn *decoy : decoys) {
        EXPECT_TRUE(decoy->isAlive());
        EXPECT_EQ(decoy->quitRequests(), 0);
    }
    if (!otherUser) {
        GTEST_SKIP() << "the decoy of another user needs root";
    }
}

TEST_F(LauncherWithStandInTest, StartedWorkBuddyInheritsNoDescriptor)
{
    // A descriptor of ours that is not close-on-exec, as a library might leave one.
    const FileDescriptor leaky(::open("/dev/zero", O_RDONLY));
    ASSERT_TRUE(leaky.isValid());
    runTask(launcher.start());
    const std::optional<QJsonObject> report = standIn.waitForReport();
    ASSERT_TRUE(report.has_value());
    const QJsonArray devNull{QStringLiteral("/dev/null"), QStringLiteral("/dev/null"), QStringLiteral("/dev/null")};
    EXPECT_EQ(report->value(QStringLiteral("stdio")).toArray(), devNull);
    EXPECT_EQ(report->value(QStringLiteral("inheritedFds")).toArray(), QJsonArray());
}

TEST_F(LauncherWithStandInTest, WorkBuddyIgnoringEveryTerminationIsNotTakenAsStopped)
{
    standIn.setControl(QJsonObject{{QStringLiteral("ignoreQuit"), 1000}, {QStringLiteral("lifetimeMs"), 0}});
    runTask(launcher.start());
    ASSERT_TRUE(standIn.waitForReport().has_value());

    EXPECT_EQ(stateErrorOf(launcher.stop()), QStringLiteral("Bad state: 无法停止 WorkBuddy。"));
    EXPECT_TRUE(runTask(launcher.isRunning()));
    EXPECT_EQ(standIn.processCount(), 1);
}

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
