// The socket by which a later start of tavrolin reaches the running app, over real sockets
// in a temporary HOME: an app that is there but does not answer (one that never takes the
// caller in, whose queue is full, that falls silent, or whose process is stopped) fails the
// command instead of hanging or running it a second time; a long command is kept alive; no
// app at all lets the caller run the command itself; the command line's limits hold on both
// paths; and the socket path is taken over only from a socket that nobody listens on.
#include "commands/command_line.h"
#include "commands/instance_channel.h"
#include "core/log.h"
#include "core/platform/platform.h"
#include "core/utils/file_descriptor.h"
#include "support/temp_home.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <future>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>

using namespace std::chrono_literals;

namespace {

const QString notAnswering = QStringLiteral("正在运行的 Tavrolin 没有响应。");
// Set in the environment of the child process that plays a running app.
constexpr const char *childAppVariable = "TAVROLIN_TEST_CHILD_APP_SOCKET";

struct Finished {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs until condition holds or bound passes, while this thread's event loop serves the
// sockets and processes of the test.
template <typename Condition>
bool spinUntil(Condition condition, std::chrono::milliseconds bound = 60s)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, &condition] {
        if (condition()) {
            loop.quit();
        }
    });
    QTimer::singleShot(bound, &loop, &QEventLoop::quit);
    poll.start(20ms);
    if (!condition()) {
        loop.exec();
    }
    return condition();
}

// The tavrolin program, run as a user would run it from another terminal.
Finished runTavrolin(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(TAVROLIN_PROGRAM_PATH), arguments);
    if (!process.waitForStarted()) {
        ADD_FAILURE() << "tavrolin did not start";
        return {};
    }
    if (!spinUntil([&process] { return process.state() == QProcess::NotRunning; })) {
        ADD_FAILURE() << "tavrolin did not finish: " << arguments.join(' ').left(80).toStdString();
        process.kill();
        process.waitForFinished();
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

class RecordedOutput final : public CommandOutput {
public:
    void out(const QString &line) override { lines.append(line); }
    void err(const QString &line) override { lines.append(line); }
    QStringList lines;
};

struct Forwarded {
    std::optional<int> exitCode;
    QStringList lines;
};

// InstanceChannel::forward as another process calls it, on a thread of its own so that this
// thread can serve the socket. Only for peers that answer or hang up: forward has its bounds.
Forwarded forwardFromAnotherThread(const QString &socketPath, const QStringList &arguments)
{
    auto call = std::async(std::launch::async, [socketPath, arguments] {
        RecordedOutput output;
        const std::optional<int> exitCode = InstanceChannel::forward(socketPath, arguments, output);
        return Forwarded{exitCode, output.lines};
    });
    spinUntil([&call] { return call.wait_for(0s) == std::future_status::ready; });
    return call.get();
}

QCoro::Task<int> answerAtOnce(CommandLine, std::shared_ptr<CommandOutput>)
{
    co_return exitSuccess;
}

// The child app's executor: notes each command it carries out in a file in HOME.
const QString carriedOutFile = QStringLiteral("carried-out");
QCoro::Task<int> noteAndAnswer(CommandLine command, std::shared_ptr<CommandOutput>)
{
    QFile notes(QDir(qEnvironmentVariable("HOME")).filePath(carriedOutFile));
    const bool noted = notes.open(QIODevice::Append) &&
                       notes.write(command.kind == CommandLine::Kind::list ? "list\n" : "other\n") > 0;
    co_return noted ? exitSuccess : exitFailure;
}

// An executor for a running app that answers only after the caller's bound for silence.
QCoro::Task<int> answerAfterTheSilenceBound(CommandLine, std::shared_ptr<CommandOutput> output)
{
    co_await QCoro::sleepFor(InstanceChannel::silenceWait + 2s);
    output->out(QStringLiteral("done"));
    co_return exitSuccess;
}

sockaddr_un addressOf(const QString &socketPath)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(socketPath);
    EXPECT_LT(std::size_t(name.size()), sizeof(address.sun_path));
    std::copy_n(name.cbegin(), std::min(std::size_t(name.size()), sizeof(address.sun_path) - 1), address.sun_path);
    return address;
}

// Binds the Unix socket fd at socketPath, listening with backlog when one is given.
void bindAt(int fd, const QString &socketPath, std::optional<int> backlog)
{
    const sockaddr_un address = addressOf(socketPath);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0) << socketPath.toStdString();
    if (backlog) {
        ASSERT_EQ(::listen(fd, *backlog), 0);
    }
}

// What a crashed app leaves behind: a socket file that nobody listens on.
void leaveStaleSocket(const QString &socketPath)
{
    const FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM, 0));
    bindAt(fd.get(), socketPath, std::nullopt);
}

// Ways for something to hold the app's socket and never answer a request.
enum class Silence { neverTakesTheCallerIn, queueFull, acknowledgesThenFallsSilent, stoppedProcess };

// Holds the socket path in one of those ways while it lives.
class SilentApp {
public:
    SilentApp(QString socketPath, Silence silence) : m_socketPath(std::move(socketPath))
    {
        QDir().mkpath(QFileInfo(m_socketPath).absolutePath());
        switch (silence) {
        case Silence::neverTakesTheCallerIn:
            // The kernel completes a connection on a listening socket before anyone accepts it.
            bindAt(m_sockets.emplace_back(::socket(AF_UNIX, SOCK_STREAM, 0)).get(), m_socketPath, 8);
            break;
        case Silence::queueFull:
            bindAt(m_sockets.emplace_back(::socket(AF_UNIX, SOCK_STREAM, 0)).get(), m_socketPath, 0);
            fillQueue();
            break;
        case Silence::acknowledgesThenFallsSilent:
            QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this] {
                while (QLocalSocket *caller = m_server.nextPendingConnection()) {
                    caller->write("{\"ack\":true}\n");
                }
            });
            EXPECT_TRUE(m_server.listen(m_socketPath));
            break;
        case Silence::stoppedProcess:
            startStoppedApp();
            break;
        }
    }
    SilentApp(const SilentApp &) = delete;
    SilentApp &operator=(const SilentApp &) = delete;
    ~SilentApp()
    {
        if (m_child.state() != QProcess::NotRunning) {
            resume();
            m_child.kill();
            m_child.waitForFinished();
        }
        m_server.close();
        QFile::remove(m_socketPath);
    }

    // Lets the stopped child app run on.
    void resume() { ::kill(pid_t(m_child.processId()), SIGCONT); }

private:
    // Connects until the listening socket's queue is full: Linux then keeps a caller waiting.
    void fillQueue()
    {
        const sockaddr_un address = addressOf(m_socketPath);
        for (int attempt = 0; attempt < 64; ++attempt) {
            const int caller = m_sockets.emplace_back(::socket(AF_UNIX, SOCK_STREAM, 0)).get();
            ::fcntl(caller, F_SETFL, O_NONBLOCK);
            if (::connect(caller, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
                ASSERT_EQ(errno, EAGAIN);
                return;
            }
        }
        ADD_FAILURE() << "the socket's queue never filled";
    }

    // This test program again, as the child that listens like a running app; then stopped.
    void startStoppedApp()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(childAppVariable), m_socketPath);
        m_child.setProcessEnvironment(environment);
        m_child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_child.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=InstanceChannelChildApp.DISABLED_ServesUntilKilled"),
                       QStringLiteral("--gtest_also_run_disabled_tests")});
        QByteArray said;
        const bool listening = m_child.waitForStarted() && spinUntil([this, &said] {
                                   said += m_child.readAllStandardOutput();
                                   return said.contains("listening\n");
                               });
        ASSERT_TRUE(listening) << "the child app did not come up: " << said.toStdString();
        ASSERT_EQ(::kill(pid_t(m_child.processId()), SIGSTOP), 0);
    }

    QString m_socketPath;
    std::deque<FileDescriptor> m_sockets;
    QLocalServer m_server;
    QProcess m_child;
};

class InstanceChannelTest : public ::testing::Test {
protected:
    [[nodiscard]] QString socketPath() const { return InstanceChannel::socketPath(m_home.vaultDir()); }

    TempHome m_home;
};

} // namespace

TEST_F(InstanceChannelTest, AnAppThatDoesNotAnswerFailsTheCommandWithoutRunningItHere)
{
    const QList<std::pair<const char *, Silence>> cases = {
        {"never takes the caller in", Silence::neverTakesTheCallerIn},
        {"its queue is full", Silence::queueFull},
        {"acknowledges, then falls silent", Silence::acknowledgesThenFallsSilent},
    };
    for (const auto &[what, silence] : cases) {
        const SilentApp app(socketPath(), silence);
        const Finished finished = runTavrolin({QStringLiteral("list")});
        EXPECT_EQ(finished.exitCode, exitFailure) << what;
        EXPECT_EQ(finished.err.trimmed(), notAnswering) << what;
        EXPECT_TRUE(finished.out.isEmpty()) << what << ": " << finished.out.toStdString();
    }
}

TEST_F(InstanceChannelTest, AStoppedAppFailsTheCommandAndOnceResumedDropsIt)
{
    SilentApp app(socketPath(), Silence::stoppedProcess);
    const Finished given = runTavrolin({QStringLiteral("list")});
    EXPECT_EQ(given.exitCode, exitFailure);
    EXPECT_EQ(given.err.trimmed(), notAnswering);
    EXPECT_TRUE(given.out.isEmpty()) << given.out.toStdString();

    // Resumed, the app still finds the request its caller gave up on before this next one.
    app.resume();
    const Finished next = runTavrolin({QStringLiteral("list")});
    EXPECT_EQ(next.exitCode, exitSuccess) << next.err.toStdString();
    EXPECT_EQ(m_home.read(carriedOutFile), "list\n");
}

TEST_F(InstanceChannelTest, ACommandThatRunsLongIsKeptAliveUntilItsAnswer)
{
    InstanceServer server(socketPath(), &answerAfterTheSilenceBound);
    ASSERT_TRUE(server.listen());
    const Finished finished = runTavrolin({QStringLiteral("list")});
    EXPECT_EQ(finished.exitCode, exitSuccess) << finished.err.toStdString();
    EXPECT_EQ(finished.out, QStringLiteral("done\n"));
}

TEST_F(InstanceChannelTest, WithNoAppListeningTheCallerRunsTheCommandItself)
{
    QDir().mkpath(m_home.vaultDir());
    const QList<std::pair<const char *, std::function<void()>>> cases = {
        {"nothing at the path", [] {}},
        {"a socket nobody listens on", [this] { leaveStaleSocket(socketPath()); }},
        {"a regular file",
         [this] { m_home.write(QStringLiteral("Library/Application Support/Tavrolin/tavrolin.sock"), "x"); }},
    };
    for (const auto &[what, occupy] : cases) {
        occupy();
        const Forwarded forwarded = forwardFromAnotherThread(socketPath(), {QStringLiteral("list")});
        EXPECT_EQ(forwarded.exitCode, std::nullopt) << what;
        EXPECT_TRUE(forwarded.lines.isEmpty()) << what << ": " << forwarded.lines.join(u'\n').toStdString();
        QFile::remove(socketPath());
    }
}

TEST_F(InstanceChannelTest, ArgumentsBeyondTheLimitsAreAUsageErrorWithAndWithoutTheApp)
{
    const QStringList tooLong = {QStringLiteral("switch"), QString(70 * 1024, u'a')};
    const Finished alone = runTavrolin(tooLong);
    EXPECT_EQ(alone.exitCode, exitUsage) << alone.err.left(200).toStdString();
    EXPECT_TRUE(alone.err.contains(QStringLiteral("参数过长"))) << alone.err.left(200).toStdString();

    int carriedOut = 0;
    InstanceServer server(socketPath(), [&carriedOut](CommandLine command, std::shared_ptr<CommandOutput> output) {
        ++carriedOut;
        return answerAtOnce(std::move(command), std::move(output));
    });
    ASSERT_TRUE(server.listen());
    const Finished withApp = runTavrolin(tooLong);
    EXPECT_EQ(withApp.exitCode, exitUsage);
    EXPECT_EQ(withApp.err, alone.err);
    EXPECT_EQ(carriedOut, 0);
}

TEST_F(InstanceChannelTest, TheAppTakesTheLongestCommandLineAndHoldsTheLimitsItself)
{
    InstanceServer server(socketPath(), &answerAtOnce);
    ASSERT_TRUE(server.listen());
    // Control characters take the most room in JSON, six bytes each.
    const QString longest(CommandLineLimits::maxArgumentLength, QChar(0x1F));
    struct Case {
        QStringList arguments;
        QString says;
    };
    const QList<Case> cases = {
        // Read whole: the parser, not the size of the request, turns it away.
        {QStringList{QStringLiteral("switch")} + QStringList(CommandLineLimits::maxArguments - 1, longest),
         QStringLiteral("只接受一个账号")},
        {QStringList{QStringLiteral("list")} + QStringList(CommandLineLimits::maxArguments, QStringLiteral("--json")),
         QStringLiteral("参数过多")},
        {{QStringLiteral("switch"), longest + u'x'}, QStringLiteral("参数过长")},
    };
    for (const Case &c : cases) {
        const Forwarded forwarded = forwardFromAnotherThread(socketPath(), c.arguments);
        EXPECT_EQ(forwarded.exitCode, exitUsage) << c.says.toStdString();
        EXPECT_TRUE(forwarded.lines.join(u'\n').contains(c.says))
            << forwarded.lines.join(u'\n').left(200).toStdString();
    }
}

TEST_F(InstanceChannelTest, ListenTakesOverAStaleSocketAndLeavesAnythingElseAtThePath)
{
    const QString relative = QStringLiteral("Library/Application Support/Tavrolin/tavrolin.sock");
    const QString elsewhere = m_home.write(QStringLiteral("elsewhere"), "someone's file");
    const QString logDirectory = Platform::logDirectory(m_home.path());
    struct Occupant {
        const char *what;
        bool link;
    };
    for (const Occupant &occupant : {Occupant{"a regular file", false}, Occupant{"a link to a file", true}}) {
        if (occupant.link) {
            QDir().mkpath(m_home.vaultDir());
            ASSERT_TRUE(QFile::link(elsewhere, socketPath()));
        } else {
            m_home.write(relative, "someone's file");
        }
        ASSERT_TRUE(Log::installFile(logDirectory));
        InstanceServer server(socketPath(), &answerAtOnce);
        EXPECT_FALSE(server.listen()) << occupant.what;
        Log::uninstallFile();
        EXPECT_EQ(QFileInfo(socketPath()).isSymLink(), occupant.link) << occupant.what;
        EXPECT_EQ(m_home.read(relative), "someone's file") << occupant.what;
        QFile log(logDirectory + QStringLiteral("/tavrolin.log"));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(log.readAll().contains("something other than a socket is at")) << occupant.what;
        ASSERT_TRUE(QFile::remove(socketPath()));
        ASSERT_TRUE(log.remove());
    }

    leaveStaleSocket(socketPath());
    InstanceServer server(socketPath(), &answerAtOnce);
    bool activated = false;
    QObject::connect(&server, &InstanceServer::activationRequested, [&activated] { activated = true; });
    ASSERT_TRUE(server.listen());
    EXPECT_EQ(forwardFromAnotherThread(socketPath(), {}).exitCode, exitSuccess);
    EXPECT_TRUE(activated);
}

TEST_F(InstanceChannelTest, AVaultPathTooLongForASocketUsesAFolderOfTheUsersOwnInTheTemporaryDirectory)
{
    // A home as deep as a long user name and folder make it: past the 104 bytes macOS allows.
    const QTemporaryDir temporary;
    const QByteArray previousTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    const QString deepVault = m_home.file(QString(120, u'v') + QStringLiteral("/Library/Application Support/Tavrolin"));
    const QString fallback = temporary.path() + QStringLiteral("/tavrolin-%1/tavrolin.sock").arg(::getuid());
    EXPECT_EQ(InstanceChannel::socketPath(deepVault), fallback);
    EXPECT_EQ(InstanceChannel::socketPath(m_home.vaultDir()), m_home.vaultDir() + QStringLiteral("/tavrolin.sock"));

    {
        InstanceServer server(InstanceChannel::socketPath(deepVault), &answerAtOnce);
        bool activated = false;
        QObject::connect(&server, &InstanceServer::activationRequested, [&activated] { activated = true; });
        ASSERT_TRUE(server.listen());
        EXPECT_EQ(modeOf(QFileInfo(fallback).path()) & 0777, mode_t(0700));
        EXPECT_EQ(forwardFromAnotherThread(InstanceChannel::socketPath(deepVault), {}).exitCode, exitSuccess);
        EXPECT_TRUE(activated);
    }

    // Where the folder is a link (someone else's, say), nothing listens there.
    QDir(QFileInfo(fallback).path()).removeRecursively();
    const QString elsewhere = temporary.filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(elsewhere);
    ::chmod(QFile::encodeName(elsewhere).constData(), 0755);
    ASSERT_TRUE(QFile::link(elsewhere, QFileInfo(fallback).path()));
    InstanceServer refused(fallback, &answerAtOnce);
    EXPECT_FALSE(refused.listen());
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    EXPECT_EQ(modeOf(elsewhere) & 0777, mode_t(0755));
    qputenv("TMPDIR", previousTemp);
}

// Not a test of its own: the running app that the stopped-process case starts and stops.
TEST(InstanceChannelChildApp, DISABLED_ServesUntilKilled)
{
    const QString socketPath = qEnvironmentVariable(childAppVariable);
    if (socketPath.isEmpty()) {
        GTEST_SKIP() << "only as the child of AnAppThatDoesNotAnswerFailsTheCommandWithoutRunningItHere";
    }
    InstanceServer server(socketPath, &noteAndAnswer);
    ASSERT_TRUE(server.listen());
    std::puts("listening");
    std::fflush(stdout);
    QEventLoop().exec();
}
