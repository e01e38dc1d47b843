// The tavrolin program run as a user runs it: a child process in a temporary HOME seeded
// with two saved accounts (megabytes of login state), the WorkBuddy stand-in, and the
// demo web service on a real socket. tavrolin-demo is the same program with the service's
// address given; tavrolin itself answers help and usage errors.
#include "commands/command_line.h"
#include "commands/instance_channel.h"
#include "core/platform/platform.h"
#include "core/utils/jsonx.h"
#include "demo_accounts.h"
#include "demo_web_service.h"
#include "facade/account_session.h"
#include "facade/app_services.h"
#include "run_task.h"
#include "support/temp_home.h"
#include "support/workbuddy_fixture.h"
#include "test_language.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

using namespace std::chrono_literals;

namespace {

const QString uidA = DemoAccounts::seeded().at(0).uid;
const QString uidB = DemoAccounts::seeded().at(1).uid;
const QString nameB = QStringLiteral("WorkBuddy ") + uidB.left(8) + QStringLiteral("...");
// As every screen shows a state error.
const QString vaultBusy = QStringLiteral("Bad state: 账号库正被另一个 Tavrolin 进程使用，请稍后再试。");
const QString indexPath = QStringLiteral("Library/Application Support/Tavrolin/accounts.json");
// A nickname as hostile as the web service or WorkBuddy's files could hand over: an OSC
// title, a bell, a colour, CSI as one C1 character, a right-to-left override, an isolate,
// DEL, a newline and a tab.
const QString hostileName = QString::fromUtf8("甲\x1b]0;owned\x07乙\x1b[31m\xC2\x9B"
                                              "2J\xE2\x80\xAE"
                                              "live\xE2\x81\xA6\x7F\n第二行\t尾");
const QString hostileNameShown =
    QStringLiteral("甲\\u001b]0;owned\\u0007乙\\u001b[31m\\u009b2J\\u202elive\\u2066\\u007f\\u000a第二行\\u0009尾");

struct Finished {
    int exitCode = -1;
    QString out;
    QString err;
};

// Waits for a started program while this process's event loop keeps serving the web service.
Finished waitFor(QProcess &process, std::chrono::milliseconds timeout = 120s)
{
    if (process.state() != QProcess::NotRunning) {
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "a program did not finish: " << process.arguments().join(' ').toStdString();
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// Waits until a started program's standard error has shown the text, serving the web
// service meanwhile; what it read so far.
QByteArray waitForError(QProcess &process, const QByteArray &text, std::chrono::milliseconds timeout = 60s)
{
    QByteArray seen;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::readyReadStandardError, &loop, [&] {
        seen += process.readAllStandardError();
        if (seen.contains(text)) {
            loop.quit();
        }
    });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    loop.exec();
    return seen;
}

// Every program starts in Chinese, the language of the texts the tests expect, unless a test
// gives it another environment.
void start(QProcess &process, const QString &program, const QStringList &arguments,
           const QProcessEnvironment &environment = TestLanguage::environmentIn(TestLanguage::chinese))
{
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    process.start();
    ASSERT_TRUE(process.waitForStarted()) << program.toStdString();
}

Finished run(const QString &program, const QStringList &arguments,
             const QProcessEnvironment &environment = TestLanguage::environmentIn(TestLanguage::chinese))
{
    QProcess process;
    start(process, program, arguments, environment);
    return waitFor(process);
}

// A character of the text that a terminal would act on, other than the newlines ending lines.
bool holdsRawControl(const QString &text)
{
    for (const char32_t c : text.toUcs4()) {
        if ((c < 0x20 && c != u'\n') || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
            (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) {
            return true;
        }
    }
    return false;
}

// The lines of an output that hold the text.
QStringList linesWith(const QString &output, const QString &text)
{
    return output.split(u'\n').filter(text);
}

Json accountsJson(const Finished &listed)
{
    EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    return JsonX::decode(listed.out.toUtf8()).at("accounts");
}

QString currentUidIn(const Json &accounts)
{
    for (const Json &account : accounts) {
        if (account.at("current").get<bool>()) {
            return QString::fromStdString(account.at("uid").get<std::string>());
        }
    }
    return {};
}

bool answersOn(const QString &socketPath)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    return socket.waitForConnected(1000);
}

// The answer of the app on the socket to raw bytes, until it lets the caller go.
QByteArray answerTo(const QString &socketPath, const QByteArray &bytes)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(5000)) {
        return "(no connection)";
    }
    socket.write(bytes);
    socket.flush();
    QByteArray answer;
    while (socket.state() == QLocalSocket::ConnectedState && socket.waitForReadyRead(20000)) {
        answer += socket.readAll();
    }
    return answer + socket.readAll();
}

// Another Tavrolin process holding the test HOME's vault (vault_lock_driver hold) for as
// long as this lives.
class VaultHolder {
public:
    VaultHolder()
    {
        m_process.start(QStringLiteral(TAVROLIN_VAULT_LOCK_DRIVER_PATH), {QStringLiteral("hold")});
        while (!m_process.canReadLine() && m_process.waitForReadyRead(60000)) {
        }
        m_held = m_process.readLine().trimmed() == "held";
    }
    VaultHolder(const VaultHolder &) = delete;
    VaultHolder &operator=(const VaultHolder &) = delete;
    ~VaultHolder()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(20000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    [[nodiscard]] bool held() const { return m_held; }

private:
    QProcess m_process;
    bool m_held = false;
};

class CommandProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const Finished seeded = run(QStringLiteral(TAVROLIN_DEMO_SEED_PATH), {m_home.path()});
        ASSERT_EQ(seeded.exitCode, 0) << seeded.err.toStdString();
        m_standIn.setControl(QJsonObject{{"lifetimeMs", 0}, {"signIn", true}});
        m_standIn.start();
        ASSERT_TRUE(m_standIn.waitForReport().has_value());
    }

    Finished tavrolin(const QStringList &arguments)
    {
        return run(QStringLiteral(TAVROLIN_DEMO_PATH), QStringList{m_service.baseUrl().toString()} + arguments);
    }

    void startTavrolin(QProcess &process, const QStringList &arguments)
    {
        start(process, QStringLiteral(TAVROLIN_DEMO_PATH), QStringList{m_service.baseUrl().toString()} + arguments);
    }

    [[nodiscard]] QString socketPath() const { return InstanceChannel::socketPath(m_home.vaultDir()); }

    // Starts the app and waits until it listens for command lines.
    void startApp(QProcess &app)
    {
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        startTavrolin(app, {});
        // The app listens once its window is up.
        for (int attempt = 0; attempt < 200 && !answersOn(socketPath()); ++attempt) {
            QEventLoop wait;
            QTimer::singleShot(100ms, &wait, &QEventLoop::quit);
            wait.exec();
        }
        ASSERT_EQ(app.state(), QProcess::Running);
    }

    // Saves an account again with the credential and, when given, the nickname; the rest of
    // what the vault has for it stays.
    void resave(const QString &uid, const QString &credential, const std::optional<QString> &nickname = std::nullopt)
    {
        AppServices services(m_home.paths());
        for (AccountProfile profile : runTask(services.store().list())) {
            if (profile.uid == uid) {
                profile.nickname = nickname.value_or(profile.nickname);
                runTask(services.store().saveAuthorized(profile, credential));
            }
        }
    }

    TempHome m_home;
    DemoWebService m_service;
    StandInApp m_standIn{m_home};
};

TEST_F(CommandProgramTest, ListShowsTheSavedAccountsAsTextAndAsJson)
{
    const Finished text = tavrolin({QStringLiteral("list")});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    const QStringList lines = text.out.trimmed().split(u'\n');
    ASSERT_EQ(lines.size(), 3) << text.out.toStdString();
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("*  林晓"))) << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(1).contains(uidA) && lines.at(1).contains(QStringLiteral("Personal")) &&
                lines.at(1).contains(QStringLiteral("Pro")) && lines.at(1).endsWith(QStringLiteral("1235")))
        << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("   ") + nameB) && lines.at(2).endsWith(QStringLiteral("86")))
        << lines.at(2).toStdString();

    const Json accounts = accountsJson(tavrolin({QStringLiteral("list"), QStringLiteral("--json")}));
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts.at(0).dump(), R"({"displayName":"林晓","uid":")" + uidA.toStdString() +
                                         R"(","type":"personal","edition":"pro","credits":1234.5,"current":true})");
    EXPECT_EQ(accounts.at(1).at("displayName").get<std::string>(), nameB.toStdString());
    EXPECT_FALSE(accounts.at(1).at("current").get<bool>());
}

TEST_F(CommandProgramTest, SwitchTakesEachKindOfNameAndShowsItsStagesOnStandardError)
{
    const Finished byPrefix = tavrolin({QStringLiteral("switch"), uidB.left(6)});
    ASSERT_EQ(byPrefix.exitCode, 0) << byPrefix.err.toStdString();
    EXPECT_EQ(byPrefix.out.trimmed(), QStringLiteral("已切换到 ") + nameB);
    const QStringList stages = {QStringLiteral("正在退出 WorkBuddy…"), QStringLiteral("正在保存当前账号…"),
                                QStringLiteral("正在交接会话…"), QStringLiteral("正在启动 WorkBuddy…"),
                                QStringLiteral("正在等待 WorkBuddy 完成登录…")};
    EXPECT_EQ(byPrefix.err.trimmed().split(u'\n'), stages);
    EXPECT_EQ(currentUidIn(accountsJson(tavrolin({QStringLiteral("list"), QStringLiteral("--json")}))), uidB);

    const Finished byNickname = tavrolin({QStringLiteral("switch"), QStringLiteral("林晓")});
    ASSERT_EQ(byNickname.exitCode, 0) << byNickname.err.toStdString();
    EXPECT_EQ(byNickname.out.trimmed(), QStringLiteral("已切换到 林晓"));

    const Finished byUid = tavrolin({QStringLiteral("switch"), uidB});
    ASSERT_EQ(byUid.exitCode, 0) << byUid.err.toStdString();
    EXPECT_EQ(currentUidIn(accountsJson(tavrolin({QStringLiteral("list"), QStringLiteral("--json")}))), uidB);

    // B has 86 credits, A 1234.5: the most credits are A's, and then A is already current.
    const Finished most = tavrolin({QStringLiteral("switch"), QStringLiteral("--most-credits")});
    ASSERT_EQ(most.exitCode, 0) << most.err.toStdString();
    EXPECT_EQ(most.out.trimmed(), QStringLiteral("已切换到 林晓"));
    const Finished again = tavrolin({QStringLiteral("switch"), QStringLiteral("--most-credits")});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(again.out.trimmed(), QStringLiteral("林晓 已是当前账号。"));
    EXPECT_EQ(m_standIn.waitForReport()->value(QStringLiteral("uid")).toString(), uidA);
}

TEST_F(CommandProgramTest, ASwitchCapturedByTheShellEndsWhenTheSwitchDoes)
{
    // $(...) reads until every writer of its pipe is gone: the WorkBuddy that the switch
    // started, which lives on, must not be one of them.
    QProcess shell;
    start(shell, QStringLiteral("/bin/sh"),
          {QStringLiteral("-c"), QStringLiteral(R"(out=$("$@"); status=$?; printf '%s\n' "$out"; exit $status)"),
           QStringLiteral("sh"), QStringLiteral(TAVROLIN_DEMO_PATH), m_service.baseUrl().toString(),
           QStringLiteral("switch"), uidB});
    const Finished captured = waitFor(shell, 60s);
    ASSERT_EQ(captured.exitCode, 0) << captured.err.toStdString();
    EXPECT_EQ(captured.out.trimmed(), QStringLiteral("已切换到 ") + nameB);
    EXPECT_EQ(m_standIn.processCount(), 1);
}

TEST_F(CommandProgramTest, UnknownAndAmbiguousNamesAndMisuseFailWithTheirExitCodes)
{
    const Finished unknown = tavrolin({QStringLiteral("switch"), QStringLiteral("nobody")});
    EXPECT_EQ(unknown.exitCode, exitFailure);
    EXPECT_TRUE(unknown.err.startsWith(QStringLiteral("找不到账号“nobody”。已保存的账号：")))
        << unknown.err.toStdString();
    EXPECT_TRUE(unknown.err.contains(uidA) && unknown.err.contains(uidB)) << unknown.err.toStdString();
    EXPECT_TRUE(unknown.out.isEmpty());

    // A third account whose uid starts like the first one's.
    AppServices services(m_home.paths());
    AccountProfile twin;
    twin.uid = uidA.left(8) + QStringLiteral("-0000-4000-8000-000000000000");
    twin.nickname = QStringLiteral("林晓");
    twin.createdAt = 1;
    runTask(services.store().saveAuthorized(twin, DemoAccounts::credentialOf(twin.uid)));
    for (const QString &ambiguous : {uidA.left(6), QStringLiteral("林晓")}) {
        const Finished refused = tavrolin({QStringLiteral("switch"), ambiguous});
        EXPECT_EQ(refused.exitCode, exitFailure);
        EXPECT_TRUE(refused.err.startsWith(QStringLiteral("“%1”可指多个账号").arg(ambiguous)))
            << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains(uidA) && refused.err.contains(twin.uid) && !refused.err.contains(uidB))
            << refused.err.toStdString();
    }
    EXPECT_EQ(m_standIn.waitForReport()->value(QStringLiteral("uid")).toString(), uidA);

    const QString tavrolinProgram = QStringLiteral(TAVROLIN_PROGRAM_PATH);
    for (const QStringList &misuse : {QStringList{QStringLiteral("switch")}, QStringList{QStringLiteral("bogus")},
                                      QStringList{QStringLiteral("list"), QStringLiteral("--yaml")}}) {
        const Finished finished = run(tavrolinProgram, misuse);
        EXPECT_EQ(finished.exitCode, exitUsage) << misuse.join(' ').toStdString();
        EXPECT_TRUE(finished.err.contains(QStringLiteral("tavrolin --help"))) << finished.err.toStdString();
    }
    const Finished help = run(tavrolinProgram, {QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, exitSuccess);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("用法：tavrolin"))) << help.out.toStdString();
}

TEST_F(CommandProgramTest, CreditsAreFetchedAfreshAndKeptInTheVault)
{
    m_service.spend();
    const double fresh = m_service.accounts().at(1).credits;
    ASSERT_NE(fresh, 86.0);
    const Finished credits = tavrolin({QStringLiteral("credits"), QStringLiteral("--json")});
    const Json accounts = accountsJson(credits);
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_DOUBLE_EQ(accounts.at(1).at("credits").get<double>(), fresh);
    // The figure is cached: a list without the service shows it.
    const Json listed = accountsJson(tavrolin({QStringLiteral("list"), QStringLiteral("--json")}));
    EXPECT_DOUBLE_EQ(listed.at(1).at("credits").get<double>(), fresh);
}

TEST_F(CommandProgramTest, UsageGivesTheSignedInAccountsPeriodTotals)
{
    AppServices services(m_home.paths());
    const UsageStatistics expected = runTask(services.load()).statistics;
    ASSERT_GT(expected.credits(UsagePeriod::month), 0.0);

    const Finished usage = tavrolin({QStringLiteral("usage"), QStringLiteral("--json")});
    ASSERT_EQ(usage.exitCode, 0) << usage.err.toStdString();
    const Json document = JsonX::decode(usage.out.toUtf8());
    EXPECT_EQ(document.at("uid").get<std::string>(), uidA.toStdString());
    const std::vector<std::pair<const char *, UsagePeriod>> periods = {{"today", UsagePeriod::today},
                                                                       {"yesterday", UsagePeriod::yesterday},
                                                                       {"week", UsagePeriod::week},
                                                                       {"month", UsagePeriod::month},
                                                                       {"year", UsagePeriod::year}};
    ASSERT_EQ(document.at("periods").size(), periods.size());
    for (std::size_t i = 0; i < periods.size(); ++i) {
        const Json &period = document.at("periods").at(i);
        EXPECT_EQ(period.at("period").get<std::string>(), periods.at(i).first);
        EXPECT_DOUBLE_EQ(period.at("credits").get<double>(), expected.credits(periods.at(i).second));
        EXPECT_EQ(period.at("tokens").get<qint64>(), expected.tokens(periods.at(i).second));
    }

    const Finished text = tavrolin({QStringLiteral("usage")});
    ASSERT_EQ(text.exitCode, 0);
    EXPECT_TRUE(text.out.startsWith(QStringLiteral("林晓 的用量\n"))) << text.out.toStdString();
    for (const QString &label : {QStringLiteral("今日"), QStringLiteral("昨日"), QStringLiteral("本周"),
                                 QStringLiteral("本月"), QStringLiteral("今年")}) {
        EXPECT_TRUE(text.out.contains(QStringLiteral("\n") + label)) << label.toStdString();
    }
}

TEST_F(CommandProgramTest, AFailedSwitchSaysWhyAndLosesNothing)
{
    const QByteArray indexBefore = m_home.read(QStringLiteral("Library/Application Support/Tavrolin/accounts.json"));
    QDir accounts(m_home.vaultDir() + QStringLiteral("/accounts"));
    for (const QString &file : accounts.entryList({uidB + QStringLiteral("*")}, QDir::Files)) {
        ASSERT_TRUE(accounts.remove(file));
    }
    const Finished failed = tavrolin({QStringLiteral("switch"), uidB});
    EXPECT_EQ(failed.exitCode, exitFailure);
    EXPECT_EQ(failed.err.trimmed(), QStringLiteral("目标账号的登录态不存在或已损坏。"));
    EXPECT_TRUE(failed.out.isEmpty());
    EXPECT_EQ(m_home.read(QStringLiteral("Library/Application Support/Tavrolin/accounts.json")), indexBefore);
    EXPECT_EQ(m_standIn.processCount(), 1);
    EXPECT_EQ(currentUidIn(accountsJson(tavrolin({QStringLiteral("list"), QStringLiteral("--json")}))), uidA);
}

TEST_F(CommandProgramTest, TheRunningAppCarriesOutCommandsOneSwitchAtATimeAndTurnsAwayBadCallers)
{
    QProcess app;
    startApp(app);
    if (HasFatalFailure()) {
        return;
    }

    // A second start shows the first one's window and leaves.
    EXPECT_EQ(tavrolin({}).exitCode, 0);

    // Two switches at once: the app runs one and refuses the other while it runs.
    QProcess first;
    QProcess second;
    startTavrolin(first, {QStringLiteral("switch"), uidB});
    startTavrolin(second, {QStringLiteral("switch"), uidB});
    const Finished firstDone = waitFor(first);
    const Finished secondDone = waitFor(second);
    const Finished &won = firstDone.exitCode == 0 ? firstDone : secondDone;
    const Finished &refused = firstDone.exitCode == 0 ? secondDone : firstDone;
    EXPECT_EQ(won.exitCode, 0) << won.err.toStdString();
    EXPECT_TRUE(won.err.contains(QStringLiteral("正在启动 WorkBuddy…"))) << won.err.toStdString();
    EXPECT_EQ(refused.exitCode, exitFailure);
    EXPECT_EQ(refused.err.trimmed(), QStringLiteral("另一项操作正在进行，请稍后再试。"));
    EXPECT_EQ(currentUidIn(accountsJson(tavrolin({QStringLiteral("list"), QStringLiteral("--json")}))), uidB);

    // Callers that do not speak the protocol are answered with an error and let go.
    for (const QByteArray &bad : {QByteArray("garbage\n"),
                                  QByteArray(R"({"version":9,"arguments":[]})"
                                             "\n"),
                                  QByteArray(R"({"version":1,"arguments":[1]})"
                                             "\n"),
                                  QByteArray(70 * 1024, 'x')}) {
        const QByteArray answer = answerTo(socketPath(), bad);
        EXPECT_TRUE(answer.endsWith("{\"exit\":2}\n")) << answer.left(200).toStdString();
    }
    EXPECT_EQ(app.state(), QProcess::Running);
    EXPECT_EQ(tavrolin({QStringLiteral("list")}).exitCode, 0);

    QFile log(Platform::logDirectory(m_home.path()) + QStringLiteral("/tavrolin.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    EXPECT_TRUE(logged.contains("carrying out a command for another process: switch"));
    EXPECT_TRUE(logged.contains("was turned away"));

    app.terminate();
    waitFor(app, 20s);
}

TEST_F(CommandProgramTest, CreditsSayWhichFiguresAreFreshAndFailWhenNoneIs)
{
    // B's token has expired: the service refuses it, A's figure comes fresh.
    const QString expired = QStringLiteral(R"({"accessToken":"expired","tokenType":"Bearer"})");
    resave(uidB, expired);
    const Json accounts = accountsJson(tavrolin({QStringLiteral("credits"), QStringLiteral("--json")}));
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_TRUE(accounts.at(0).at("fresh").get<bool>());
    EXPECT_FALSE(accounts.at(1).at("fresh").get<bool>());
    EXPECT_DOUBLE_EQ(accounts.at(1).at("credits").get<double>(), 86.0);

    const Finished text = tavrolin({QStringLiteral("credits")});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    const QStringList lines = text.out.trimmed().split(u'\n');
    ASSERT_EQ(lines.size(), 4) << text.out.toStdString();
    EXPECT_TRUE(lines.at(1).endsWith(QStringLiteral("1235"))) << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(2).endsWith(QStringLiteral("86~"))) << lines.at(2).toStdString();
    EXPECT_EQ(lines.at(3), QStringLiteral("~ 本次未能刷新，显示的是上次保存的积分。"));

    // With both refused nothing is fresh: an error, not old figures passed off as new.
    resave(uidA, expired);
    for (const QStringList &arguments :
         {QStringList{QStringLiteral("credits")}, QStringList{QStringLiteral("credits"), QStringLiteral("--json")}}) {
        const Finished failed = tavrolin(arguments);
        EXPECT_EQ(failed.exitCode, exitFailure) << arguments.join(' ').toStdString();
        EXPECT_EQ(failed.err.trimmed(), QStringLiteral("未能取得任何账号的最新积分。"));
        EXPECT_TRUE(failed.out.isEmpty()) << failed.out.toStdString();
    }
}

TEST_F(CommandProgramTest, BehindAVaultHeldElsewhereEachWritingCommandFailsAfterOneWaitAndChangesNothing)
{
    // From B, --most-credits would switch back to A.
    ASSERT_EQ(tavrolin({QStringLiteral("switch"), uidB}).exitCode, 0);
    m_service.spend();
    const QByteArray indexBefore = m_home.read(indexPath);
    {
        const VaultHolder holder;
        ASSERT_TRUE(holder.held());
        // The vault waits 10 s for another process: the bound has room for one wait, not one per write.
        const std::chrono::milliseconds oneWait = 25s;
        for (const QStringList &arguments :
             {QStringList{QStringLiteral("credits")},
              QStringList{QStringLiteral("switch"), QStringLiteral("--most-credits")},
              QStringList{QStringLiteral("switch"), QStringLiteral("林晓")}, QStringList{QStringLiteral("add")}}) {
            QProcess process;
            startTavrolin(process, arguments);
            const Finished refused = waitFor(process, oneWait);
            EXPECT_EQ(refused.exitCode, exitFailure) << arguments.join(' ').toStdString();
            EXPECT_EQ(refused.err.trimmed(), vaultBusy) << arguments.join(' ').toStdString();
            EXPECT_TRUE(refused.out.isEmpty()) << refused.out.toStdString();
        }
        EXPECT_EQ(m_home.read(indexPath), indexBefore);
        EXPECT_EQ(m_standIn.waitForReport()->value(QStringLiteral("uid")).toString(), uidB);
    }
    const Finished credits = tavrolin({QStringLiteral("credits"), QStringLiteral("--json")});
    EXPECT_DOUBLE_EQ(accountsJson(credits).at(1).at("credits").get<double>(), m_service.accounts().at(1).credits);
}

TEST_F(CommandProgramTest, TheRunningAppRefusesEveryCommandWhileASwitchRuns)
{
    // WorkBuddy ignores the polite quit: the switch stays at its first stage for the quit deadline.
    m_standIn.kill();
    ASSERT_TRUE(m_standIn.waitUntilGone());
    m_standIn.setControl(QJsonObject{{"lifetimeMs", 0}, {"signIn", true}, {"ignoreQuit", 1}});
    m_standIn.start();
    ASSERT_TRUE(m_standIn.waitForReport().has_value());
    QProcess app;
    startApp(app);
    if (HasFatalFailure()) {
        return;
    }

    QProcess switching;
    startTavrolin(switching, {QStringLiteral("switch"), uidB});
    const QByteArray stages = waitForError(switching, "正在退出 WorkBuddy…");
    ASSERT_TRUE(stages.contains("正在退出 WorkBuddy…")) << stages.toStdString();
    // A, the account leaving, is still the current one until the switch is over.
    for (const QStringList &arguments :
         {QStringList{QStringLiteral("switch"), QStringLiteral("林晓")}, QStringList{QStringLiteral("list")},
          QStringList{QStringLiteral("credits"), QStringLiteral("--json")}}) {
        const Finished refused = tavrolin(arguments);
        EXPECT_EQ(refused.exitCode, exitFailure) << arguments.join(' ').toStdString();
        EXPECT_EQ(refused.err.trimmed(), AccountSession::busyText()) << arguments.join(' ').toStdString();
        EXPECT_TRUE(refused.out.isEmpty()) << refused.out.toStdString();
    }
    const Finished switched = waitFor(switching);
    EXPECT_EQ(switched.exitCode, 0) << switched.err.toStdString();
    EXPECT_EQ(currentUidIn(accountsJson(tavrolin({QStringLiteral("list"), QStringLiteral("--json")}))), uidB);

    app.terminate();
    waitFor(app, 20s);
}

TEST_F(CommandProgramTest, SwitchingToTheCurrentAccountStartsWorkBuddyWhenItIsNotRunning)
{
    // As a switch cut off between stopping WorkBuddy and starting it again leaves it.
    m_standIn.kill();
    ASSERT_TRUE(m_standIn.waitUntilGone());
    m_standIn.clearReport();
    const Finished started = tavrolin({QStringLiteral("switch"), QStringLiteral("林晓")});
    ASSERT_EQ(started.exitCode, 0) << started.err.toStdString();
    EXPECT_EQ(started.out.trimmed(), QStringLiteral("林晓 已是当前账号；WorkBuddy 没有在运行，已启动 WorkBuddy。"));
    const std::optional<QJsonObject> report = m_standIn.waitForReport();
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->value(QStringLiteral("uid")).toString(), uidA);

    const Finished again = tavrolin({QStringLiteral("switch"), uidA});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(again.out.trimmed(), QStringLiteral("林晓 已是当前账号。"));
    EXPECT_EQ(m_standIn.processCount(), 1);
}

TEST_F(CommandProgramTest, OutsideTextReachesTheTerminalEscapedAndEachAccountStaysOneLine)
{
    resave(uidB, DemoAccounts::credentialOf(uidB), hostileName);
    const QString hostileArgument = QStringLiteral("no\x1b[2J\nbody\u202E");
    const QString hostileArgumentShown = QStringLiteral("no\\u001b[2J\\u000abody\\u202e");
    struct Case {
        QStringList arguments;
        bool onStandardError = false;
        // What the account's one line starts with, and whether its uid is on it too.
        QString lineStart;
        bool withUid = false;
    };
    const std::vector<Case> cases = {
        {{QStringLiteral("list")}, false, QStringLiteral("   ") + hostileNameShown, true},
        {{QStringLiteral("credits")}, false, QStringLiteral("   ") + hostileNameShown, true},
        {{QStringLiteral("switch"), hostileArgument}, true, QStringLiteral("  ") + hostileNameShown, true},
        {{QStringLiteral("switch"), uidB}, false, QStringLiteral("已切换到 ") + hostileNameShown},
        {{QStringLiteral("switch"), uidB}, false, hostileNameShown + QStringLiteral(" 已是当前账号。")},
        {{QStringLiteral("usage")}, false, hostileNameShown + QStringLiteral(" 的用量")},
    };
    for (const Case &c : cases) {
        const Finished finished = tavrolin(c.arguments);
        const std::string what = c.arguments.join(' ').toStdString();
        EXPECT_FALSE(holdsRawControl(finished.out)) << what << ": " << finished.out.toStdString();
        EXPECT_FALSE(holdsRawControl(finished.err)) << what << ": " << finished.err.toStdString();
        const QStringList lines = linesWith(c.onStandardError ? finished.err : finished.out, hostileNameShown);
        ASSERT_EQ(lines.size(), 1) << what << ": " << finished.out.toStdString() << finished.err.toStdString();
        EXPECT_TRUE(lines.at(0).startsWith(c.lineStart)) << what << ": " << lines.at(0).toStdString();
        EXPECT_EQ(lines.at(0).contains(uidB), c.withUid) << what << ": " << lines.at(0).toStdString();
    }
    const Finished unknown = tavrolin({QStringLiteral("switch"), hostileArgument});
    EXPECT_TRUE(unknown.err.startsWith(QStringLiteral("找不到账号“%1”。").arg(hostileArgumentShown)))
        << unknown.err.toStdString();
    const Finished misuse = run(QStringLiteral(TAVROLIN_PROGRAM_PATH), {hostileArgument});
    EXPECT_EQ(misuse.exitCode, exitUsage);
    EXPECT_FALSE(holdsRawControl(misuse.err)) << misuse.err.toStdString();
    EXPECT_EQ(misuse.err.split(u'\n').first(), QStringLiteral("tavrolin：未知的命令“%1”。").arg(hostileArgumentShown));

    // JSON keeps the exact text: its escapes are JSON's own.
    for (const QStringList &arguments : {QStringList{QStringLiteral("list"), QStringLiteral("--json")},
                                         QStringList{QStringLiteral("credits"), QStringLiteral("--json")}}) {
        const Finished finished = tavrolin(arguments);
        EXPECT_FALSE(holdsRawControl(finished.out)) << finished.out.toStdString();
        EXPECT_EQ(finished.out.count(u'\n'), 1) << finished.out.toStdString();
        const Json accounts = accountsJson(finished);
        ASSERT_EQ(accounts.size(), 2u);
        EXPECT_EQ(QString::fromStdString(accounts.at(1).at("displayName").get<std::string>()), hostileName);
    }

    // What the running app sends back is escaped where it reaches the terminal, just the same.
    QProcess app;
    startApp(app);
    if (HasFatalFailure()) {
        return;
    }
    for (const QStringList &arguments :
         {QStringList{QStringLiteral("list")}, QStringList{QStringLiteral("switch"), hostileArgument}}) {
        const Finished finished = tavrolin(arguments);
        EXPECT_FALSE(holdsRawControl(finished.out + finished.err))
            << finished.out.toStdString() << finished.err.toStdString();
        const QStringList lines = linesWith(finished.out + finished.err, hostileNameShown);
        ASSERT_EQ(lines.size(), 1) << finished.out.toStdString() << finished.err.toStdString();
        EXPECT_TRUE(lines.at(0).contains(uidB)) << lines.at(0).toStdString();
    }
    app.terminate();
    waitFor(app, 20s);
}

// 林晓 signed in to WorkBuddy but not saved in Tavrolin.
class UnsavedCurrentProgramTest : public CommandProgramTest {
protected:
    void SetUp() override
    {
        CommandProgramTest::SetUp();
        AppServices services(m_home.paths());
        runTask(services.store().deleteAccount(uidA));
        m_standIn.clearReport();
    }

    [[nodiscard]] QStringList savedUids()
    {
        QStringList uids;
        for (const Json &account : accountsJson(tavrolin({QStringLiteral("list"), QStringLiteral("--json")}))) {
            uids.append(QString::fromStdString(account.at("uid").get<std::string>()));
        }
        return uids;
    }
};

TEST_F(UnsavedCurrentProgramTest, ASwitchAwayIsRefusedUnlessSaveOrDiscardIsGiven)
{
    const Finished listed = tavrolin({QStringLiteral("list")});
    EXPECT_TRUE(listed.out.startsWith(QStringLiteral("WorkBuddy 当前登录的 林晓（%1）尚未保存").arg(uidA)))
        << listed.out.toStdString();
    const Finished listedJson = tavrolin({QStringLiteral("list"), QStringLiteral("--json")});
    EXPECT_EQ(JsonX::decode(listedJson.out.toUtf8()).at("unsavedCurrent").at("uid"), uidA.toStdString());

    const Finished refused = tavrolin({QStringLiteral("switch"), uidB});
    EXPECT_EQ(refused.exitCode, exitFailure);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("林晓 尚未保存"))) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("--save-current"))) << refused.err.toStdString();
    EXPECT_TRUE(refused.out.isEmpty());
    EXPECT_EQ(savedUids(), QStringList{uidB});
    EXPECT_EQ(m_standIn.processCount(), 1);
    EXPECT_EQ(tavrolin({QStringLiteral("switch"), QStringLiteral("--most-credits")}).exitCode, exitFailure);

    const Finished misuse = tavrolin(
        {QStringLiteral("switch"), uidB, QStringLiteral("--save-current"), QStringLiteral("--discard-current")});
    EXPECT_EQ(misuse.exitCode, exitUsage);

    const Finished saved = tavrolin({QStringLiteral("switch"), QStringLiteral("--save-current"), uidB});
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    EXPECT_EQ(saved.out.trimmed(), QStringLiteral("已切换到 ") + nameB);
    EXPECT_EQ(savedUids(), (QStringList{uidB, uidA}));
    // Back to 林晓, whose login state the vault kept.
    const Finished back = tavrolin({QStringLiteral("switch"), QStringLiteral("林晓")});
    ASSERT_EQ(back.exitCode, 0) << back.err.toStdString();
    EXPECT_TRUE(m_standIn.waitForReportWith(QStringLiteral("cookiesUid"), uidA).has_value());
}

TEST_F(UnsavedCurrentProgramTest, DiscardSwitchesWithoutSaving)
{
    const Finished switched = tavrolin({QStringLiteral("switch"), uidB, QStringLiteral("--discard-current")});
    ASSERT_EQ(switched.exitCode, 0) << switched.err.toStdString();
    EXPECT_EQ(savedUids(), QStringList{uidB});
    EXPECT_TRUE(m_standIn.waitForReportWith(QStringLiteral("cookiesUid"), uidB).has_value());
}

TEST_F(UnsavedCurrentProgramTest, SaveKeepsTheSignedInAccountAndWorkBuddyRunsAgain)
{
    const Finished saved = tavrolin({QStringLiteral("save")});
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    EXPECT_EQ(saved.out.trimmed(), QStringLiteral("已保存 林晓"));
    EXPECT_TRUE(saved.err.contains(QStringLiteral("正在退出 WorkBuddy…"))) << saved.err.toStdString();
    EXPECT_EQ(savedUids(), (QStringList{uidB, uidA}));
    EXPECT_TRUE(m_standIn.waitForReportWith(QStringLiteral("cookiesUid"), uidA).has_value());
    EXPECT_EQ(m_standIn.processCount(), 1);

    const Finished again = tavrolin({QStringLiteral("save")});
    EXPECT_EQ(again.exitCode, exitFailure);
    EXPECT_EQ(again.err.trimmed(), QStringLiteral("WorkBuddy 当前登录的账号已保存。"));
    EXPECT_EQ(tavrolin({QStringLiteral("save"), QStringLiteral("--json")}).exitCode, exitUsage);
}

// The program speaks the system's language: Chinese on any Chinese system, English on any other;
// LC_ALL goes before LANG, as on every Unix.
TEST(CommandProgramLanguageTest, HelpAndUsageErrorsFollowTheSystemLanguage)
{
    struct Case {
        const char *lang;
        const char *lcAll;
        bool english;
    };
    const QString program = QStringLiteral(TAVROLIN_PROGRAM_PATH);
    for (const Case &c : {Case{TestLanguage::english, nullptr, true}, Case{"de_DE.UTF-8", nullptr, true},
                          Case{"C", nullptr, true}, Case{TestLanguage::chinese, nullptr, false},
                          Case{"zh_TW.UTF-8", nullptr, false}, Case{TestLanguage::chinese, "en_US.UTF-8", true}}) {
        QProcessEnvironment environment = TestLanguage::environmentIn(c.lang);
        if (c.lcAll != nullptr) {
            environment.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(c.lcAll));
        }
        const std::string label = std::string(c.lang) + " " + (c.lcAll != nullptr ? c.lcAll : "");

        const Finished help = run(program, {QStringLiteral("--help")}, environment);
        EXPECT_EQ(help.exitCode, exitSuccess) << label;
        EXPECT_TRUE(help.out.startsWith(c.english ? QStringLiteral("Usage: tavrolin [command]\n")
                                                  : QStringLiteral("用法：tavrolin [命令]\n")))
            << label << help.out.toStdString();

        const Finished misuse = run(program, {QStringLiteral("bogus")}, environment);
        EXPECT_EQ(misuse.exitCode, exitUsage) << label;
        EXPECT_EQ(misuse.err, c.english ? QStringLiteral("tavrolin: Unknown command “bogus”.\n"
                                                         "Run “tavrolin --help” for usage.\n")
                                        : QStringLiteral("tavrolin：未知的命令“bogus”。\n"
                                                         "运行“tavrolin --help”查看用法。\n"))
            << label;
    }
    // A command's own help, aligned in English as in Chinese.
    const Finished switchHelp = run(program, {QStringLiteral("switch"), QStringLiteral("--help")},
                                    TestLanguage::environmentIn(TestLanguage::english));
    EXPECT_TRUE(switchHelp.out.startsWith(QStringLiteral("Usage: tavrolin switch <account>\n"
                                                         "       tavrolin switch --most-credits\n")))
        << switchHelp.out.toStdString();
}

} // namespace
