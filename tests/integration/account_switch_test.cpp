#include "run_task.h"
#include "support/qt_print.h"
#include "support/switch_scenario.h"
#include "support/temp_home.h"
#include "support/workbuddy_fixture.h"
#include "login_state.h"
#include "macos/mac_tools_standin.h"

#include "facade/app_services.h"
#include "core/errors.h"
#include "core/platform/workbuddy_tools.h"
#include "core/utils/clock.h"
#include "core/utils/jsonx.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <memory>

namespace {

using namespace std::chrono_literals;

using namespace SwitchScenario;

QCoro::Task<ProcessOutput> exitWith(int exitCode)
{
    co_return ProcessOutput{exitCode, {}, {}};
}

// The real tools, except that forced termination reports a failure.
WorkBuddyProcess failingForceTool()
{
    WorkBuddyProcess real = defaultWorkBuddyProcess();
    return [real](QString program, QStringList arguments) {
        if (program == QStringLiteral("/usr/bin/pkill")) {
            return exitWith(3);
        }
        return real(std::move(program), std::move(arguments));
    };
}

// Two saved accounts: A is signed in to WorkBuddy, B waits in the vault.
class AccountSwitchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        seedSwitchScenario(home, services->store());
        ownersBefore = sessionOwners(db());
    }

    [[nodiscard]] QString db() const { return home.file(QStringLiteral(".workbuddy/workbuddy.db")); }

    [[nodiscard]] QString switchError(const AccountProfile &target, AppServices *through = nullptr)
    {
        try {
            runTask((through != nullptr ? through : services.get())->switchTo(target));
        } catch (const PlainError &error) {
            return error.message();
        } catch (const AppError &error) {
            return error.text();
        }
        return QStringLiteral("(no error)");
    }

    [[nodiscard]] QByteArray inPlace(const QString &relative) const { return contentAt(home, relative); }

    [[nodiscard]] QByteArray vaultStorage(const QString &uid) const { return savedStorage(services->store(), uid); }

    [[nodiscard]] std::optional<AccountProfile> saved(const QString &uid) const
    {
        for (const AccountProfile &profile : runTask(services->store().list())) {
            if (profile.uid == uid) {
                return profile;
            }
        }
        return std::nullopt;
    }

    // No login state is ever lost: A's is back in place or kept in the vault.
    void expectLeavingLoginStateKept() const
    {
        EXPECT_TRUE(loginStateKept(home, services->store(), uidA, "A-storage"));
    }

    void expectWorkBuddyFilesAsBefore(const QByteArray &snapshotBefore) const
    {
        EXPECT_EQ(inPlace(cookies), cookiesOf(uidA));
        EXPECT_EQ(inPlace(storageFile), "A-storage");
        EXPECT_EQ(inPlace(authFile), authDocumentOf(uidA, QStringLiteral("www.workbuddy.example")));
        EXPECT_EQ(inPlace(snapshotFile), snapshotBefore);
    }

    [[nodiscard]] QMap<QString, std::optional<QString>> ownersAllLocalTo(const QString &uid) const
    {
        return {{QStringLiteral("s1"), uid},
                {QStringLiteral("s2"), uid},
                {QStringLiteral("s3"), uid},
                {QStringLiteral("r1"), uidA}};
    }

    // A login state that cannot be captured: Cookies is a symbolic link.
    void makeCookiesALink() const
    {
        QFile::remove(home.file(cookies));
        home.write(QStringLiteral("real-cookies"), cookiesOf(uidA));
        QFile::link(home.file(QStringLiteral("real-cookies")), home.file(cookies));
    }

    void startStandIn(const QJsonObject &control = {})
    {
        standIn.setControl(control);
        standIn.start();
        ASSERT_TRUE(standIn.waitForReport().has_value());
        standIn.clearReport();
    }

    TempHome home;
    StandInApp standIn{home};
    std::unique_ptr<AppServices> services = std::make_unique<AppServices>(home.paths(), shortTimings());
    AccountProfile profileA = SwitchScenario::profileA();
    AccountProfile profileB = SwitchScenario::profileB();
    QMap<QString, std::optional<QString>> ownersBefore;
};

TEST_F(AccountSwitchTest, SwitchesBetweenTwoSavedAccountsWithWorkBuddyRunning)
{
    startStandIn();
    const QByteArray snapshotBefore = inPlace(snapshotFile);
    const qint64 before = Clock::nowMs();

    const AccountSwitcherData data = runTask(services->switchTo(profileB));

    EXPECT_EQ(data.currentUid, uidB);
    EXPECT_EQ(data.creditsOf(uidB), 50.0);
    const auto report = standIn.waitForReport();
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->value(QStringLiteral("uid")).toString(), uidB);
    EXPECT_EQ(report->value(QStringLiteral("cookiesUid")).toString(), uidB);
    EXPECT_EQ(report->value(QStringLiteral("authUid")).toString(), uidB);
    EXPECT_EQ(standIn.processCount(), 1);

    // WorkBuddy's places hold B.
    EXPECT_EQ(inPlace(cookies), cookiesOf(uidB));
    EXPECT_EQ(inPlace(storageFile), "B-storage");
    const Json auth = JsonX::decode(inPlace(authFile));
    EXPECT_EQ(auth["account"]["uid"], uidB.toStdString());
    EXPECT_EQ(auth["auth"]["domain"], AccountSwitchService::defaultHostName().toStdString());
    const Json snapshot = JsonX::decode(inPlace(snapshotFile));
    EXPECT_EQ(snapshot["primary"]["uid"], uidB.toStdString());
    EXPECT_EQ(snapshot["primary"]["usageLeft"], "50");
    EXPECT_EQ(snapshot["primary"]["editionType"], "pro");
    EXPECT_EQ(sessionOwners(db()), ownersAllLocalTo(uidB));
    EXPECT_EQ(QDir(home.vaultDir() + QStringLiteral("/.session-sync-backups")).entryList(QDir::Files).size(), 1);

    // The vault holds what A left behind, freshly captured.
    EXPECT_EQ(vaultStorage(uidA), "A-storage");
    EXPECT_EQ(runTask(services->store().loadAuthDocument(uidA)),
              QString::fromUtf8(authDocumentOf(uidA, QStringLiteral("www.workbuddy.example"))));
    EXPECT_EQ(runTask(services->store().loadAccountSnapshot(uidA)), QString::fromUtf8(snapshotBefore));
    EXPECT_EQ(saved(uidA)->nickname, QStringLiteral("n-") + uidA);
    EXPECT_GE(saved(uidB)->lastUsedAt.value_or(0), before);
}

// Login states as large as real ones go away and come back byte for byte: 50 MiB with
// a Cookies database and a leveldb table over 20 MiB.
TEST_F(AccountSwitchTest, RealSizedLoginStatesGoAwayAndComeBackByteForByte)
{
    const QString session = home.file(QStringLiteral(".workbuddy/app/session"));
    writeRealisticLoginState(session, uidA, LoginStateShape::ofTotal(50 * 1024 * 1024));
    const LoginStateFiles loginA = readLoginState(session);
    const LoginStateFiles loginB = generatedLoginState(uidB, LoginStateShape::realistic());
    runTask(services->store().save(profileB, AuthBundle{uidB, 1, loginB}));
    startStandIn();

    EXPECT_EQ(runTask(services->switchTo(profileB)).currentUid, uidB);
    ASSERT_EQ(standIn.waitForReport()->value(QStringLiteral("cookiesUid")).toString(), uidB);
    EXPECT_TRUE(readLoginState(session) == loginB);
    standIn.clearReport();

    EXPECT_EQ(runTask(services->switchTo(profileA)).currentUid, uidA);
    ASSERT_EQ(standIn.waitForReport()->value(QStringLiteral("cookiesUid")).toString(), uidA);
    EXPECT_TRUE(readLoginState(session) == loginA);
    // Captured in directory order; the files are what matter.
    LoginStateFiles savedB = runTask(services->store().loadBundle(uidB))->files;
    std::sort(savedB.begin(), savedB.end());
    EXPECT_TRUE(savedB == loginB);
}

TEST_F(AccountSwitchTest, SwitchAfterOneThatWasCutOffKeepsTheLeavingAccountsSavedCopy)
{
    // An earlier switch from A was cut off after it saved A and had put part of B in place.
    const QString marker = home.vaultDir() + QStringLiteral("/.switch-in-progress");
    home.write(QStringLiteral("Library/Application Support/Tavrolin/.switch-in-progress"), uidA.toUtf8());
    home.write(cookies, cookiesOf(uidB));
    home.write(authFile, authDocumentOf(uidB, QStringLiteral("www.workbuddy.example")));

    const AccountSwitcherData data = runTask(services->switchTo(profileB));

    EXPECT_EQ(data.currentUid, uidB);
    EXPECT_EQ(vaultStorage(uidA), "A-old-storage");
    EXPECT_EQ(runTask(services->store().loadAuthDocument(uidA)), std::nullopt);
    EXPECT_EQ(inPlace(cookies), cookiesOf(uidB));
    EXPECT_EQ(inPlace(storageFile), "B-storage");
    EXPECT_FALSE(QFileInfo::exists(marker));
}

TEST_F(AccountSwitchTest, MarkerOfACutOffSwitchFromAnotherAccountDoesNotStopTheCapture)
{
    // WorkBuddy was signed in as A again after a switch away from C was cut off.
    home.write(QStringLiteral("Library/Application Support/Tavrolin/.switch-in-progress"), uidC.toUtf8());

    EXPECT_EQ(runTask(services->switchTo(profileB)).currentUid, uidB);
    EXPECT_EQ(vaultStorage(uidA), "A-storage");
    EXPECT_FALSE(QFileInfo::exists(home.vaultDir() + QStringLiteral("/.switch-in-progress")));
}

TEST_F(AccountSwitchTest, PreparationFailuresChangeNothing)
{
    AccountProfile unsafe = profileB;
    unsafe.uid = QStringLiteral("../evil");
    EXPECT_EQ(switchError(unsafe), QStringLiteral("Invalid argument (uid): 账号 uid 包含非法路径字符。: \"../evil\""));

    AccountProfile unknown = profileB;
    unknown.uid = uidC;
    EXPECT_EQ(switchError(unknown), QStringLiteral("目标账号的登录态不存在或已损坏。"));
    expectWorkBuddyFilesAsBefore(snapshotOf(uidA));
    EXPECT_EQ(sessionOwners(db()), ownersBefore);
}

TEST_F(AccountSwitchTest, WorkBuddyThatCannotBeStoppedFailsTheSwitch)
{
    AppServices failing(home.paths(), shortTimings(failingForceTool()));
    startStandIn(QJsonObject{{QStringLiteral("ignoreQuit"), 1}});
    const QByteArray snapshotBefore = inPlace(snapshotFile);

    EXPECT_EQ(switchError(profileB, &failing), QStringLiteral("Bad state: 无法停止 WorkBuddy。"));
    expectWorkBuddyFilesAsBefore(snapshotBefore);
    EXPECT_EQ(sessionOwners(db()), ownersBefore);
    EXPECT_EQ(standIn.processCount(), 1);
    expectLeavingLoginStateKept();
}

TEST_F(AccountSwitchTest, LoginStateThatCannotBeCapturedRestartsWorkBuddy)
{
    makeCookiesALink();
    startStandIn();
    const QByteArray snapshotBefore = inPlace(snapshotFile);

    EXPECT_EQ(switchError(profileB), QStringLiteral("Bad state: Cookies 不能是符号链接。"));
    EXPECT_TRUE(QFileInfo(home.file(cookies)).isSymLink());
    expectWorkBuddyFilesAsBefore(snapshotBefore);
    EXPECT_EQ(sessionOwners(db()), ownersBefore);
    // Stopped for the switch, started again by the rollback.
    ASSERT_TRUE(standIn.waitForReport().has_value());
    EXPECT_EQ(standIn.processCount(), 1);
}

TEST_F(AccountSwitchTest, SnapshotNamingAnotherAccountIsRefused)
{
    // The snapshot's uid is no UUID, so the partitions name the leaving account.
    home.write(snapshotFile, R"({"primary":{"uid":"somebody"}})");
    QDir().mkpath(home.file(QStringLiteral(".workbuddy/app/session/Partitions/wb-webview-") + uidA));

    EXPECT_EQ(switchError(profileB), QStringLiteral("Bad state: 账号快照与账号 uid 不匹配。"));
    EXPECT_EQ(inPlace(cookies), cookiesOf(uidA));
    EXPECT_EQ(inPlace(snapshotFile), R"({"primary":{"uid":"somebody"}})");
    EXPECT_EQ(vaultStorage(uidA), "A-storage");
    EXPECT_EQ(sessionOwners(db()), ownersBefore);
    EXPECT_EQ(standIn.processCount(), 0);
}

TEST_F(AccountSwitchTest, FailedRestorePutsBackSnapshotAndAuthDocument)
{
    const QString marker = authFile + QStringLiteral(".logged-out");
    home.write(marker, "marker");
    const ReadOnlyDir readOnly(home.file(QStringLiteral(".workbuddy/app/session")));
    if (!readOnly.effective()) {
        GTEST_SKIP() << "cannot make a directory read-only here";
    }

    const QString error = switchError(profileB);
    EXPECT_TRUE(error.startsWith(QStringLiteral("FileSystemException: Creation failed"))) << error.toStdString();
    expectWorkBuddyFilesAsBefore(snapshotOf(uidA));
    EXPECT_EQ(inPlace(marker), "marker");
    EXPECT_EQ(sessionOwners(db()), ownersBefore);
    EXPECT_EQ(vaultStorage(uidA), "A-storage");
    EXPECT_EQ(standIn.processCount(), 0);
}

TEST_F(AccountSwitchTest, FailedDatabaseBackupRollsBackAndRestartsWorkBuddy)
{
    home.write(QStringLiteral(".workbuddy/workbuddy.db"), QByteArray(8192, 'x'));
    startStandIn();
    const QByteArray snapshotBefore = inPlace(snapshotFile);

    const QString error = switchError(profileB);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Bad state: 无法备份 WorkBuddy 数据库。"))) << error.toStdString();
    expectWorkBuddyFilesAsBefore(snapshotBefore);
    EXPECT_EQ(home.read(QStringLiteral(".workbuddy/workbuddy.db")), QByteArray(8192, 'x'));
    EXPECT_FALSE(QFileInfo::exists(home.vaultDir() + QStringLiteral("/.switch-in-progress")));

    // WorkBuddy comes back with one account's cookies and the same account's credentials.
    const auto report = standIn.waitForReport();
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->value(QStringLiteral("cookiesUid")).toString(), uidA);
    EXPECT_EQ(report->value(QStringLiteral("authUid")).toString(), uidA);
    expectLeavingLoginStateKept();
}

TEST_F(AccountSwitchTest, WorkBuddyThatCannotStartGetsTheFullRollback)
{
    struct Case {
        const char *name;
        QString expected;
        std::function<void()> breakInstallation;
    };
    const QList<Case> cases{
        {"bundle without its program", QStringLiteral("Bad state: 无法启动 WorkBuddy。"),
         [this] { QFile::remove(standIn.executable()); }},
        {"no bundle", QStringLiteral("Bad state: 未找到 WorkBuddy.app。"),
         [this] { QDir(standIn.bundlePath()).removeRecursively(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.breakInstallation();
        EXPECT_EQ(switchError(profileB), c.expected);
        expectWorkBuddyFilesAsBefore(snapshotOf(uidA));
        // The local sessions went to B and came back to A.
        EXPECT_EQ(sessionOwners(db()), ownersAllLocalTo(uidA));
        EXPECT_FALSE(saved(uidB)->lastUsedAt.has_value());
        expectLeavingLoginStateKept();
    }
}

TEST_F(AccountSwitchTest, WorkBuddyKeepingAnotherAccountFailsAfterTheWait)
{
    // The copy started by the switch loads A whatever it is given, and so does the one the
    // rollback starts again.
    startStandIn();
    standIn.setControl(QJsonObject{{QStringLiteral("loadUid"), uidA}});
    const QByteArray snapshotBefore = inPlace(snapshotFile);

    EXPECT_EQ(switchError(profileB), QStringLiteral("Bad state: WorkBuddy 未完成目标账号初始化。"));
    // The copy the rollback started again found A's cookies back.
    EXPECT_TRUE(standIn.waitForReportWith(QStringLiteral("cookiesUid"), uidA).has_value());
    EXPECT_EQ(standIn.processCount(), 1);
    expectWorkBuddyFilesAsBefore(snapshotBefore);
    EXPECT_EQ(sessionOwners(db()), ownersAllLocalTo(uidA));
    EXPECT_FALSE(saved(uidB)->lastUsedAt.has_value());
    expectLeavingLoginStateKept();
}

TEST_F(AccountSwitchTest, WorkBuddyThatDiesAtStartFailsTheSwitch)
{
    // The switch's own snapshot names the target at once; only a WorkBuddy that keeps running
    // may confirm it.
    startStandIn();
    standIn.setControl(QJsonObject{{QStringLiteral("exitAtOnce"), true}});
    const QByteArray snapshotBefore = inPlace(snapshotFile);

    EXPECT_EQ(switchError(profileB), QStringLiteral("Bad state: WorkBuddy 未完成目标账号初始化。"));
    expectWorkBuddyFilesAsBefore(snapshotBefore);
    EXPECT_EQ(sessionOwners(db()), ownersAllLocalTo(uidA));
    EXPECT_FALSE(saved(uidB)->lastUsedAt.has_value());
    expectLeavingLoginStateKept();
}

TEST_F(AccountSwitchTest, WorkBuddyThatOutlivesEveryTerminationIsNeverSwappedUnder)
{
    startStandIn(QJsonObject{{QStringLiteral("ignoreQuit"), 1000}, {QStringLiteral("lifetimeMs"), 0}});
    const QByteArray snapshotBefore = inPlace(snapshotFile);

    EXPECT_EQ(switchError(profileB), QStringLiteral("Bad state: 无法停止 WorkBuddy。"));
    expectWorkBuddyFilesAsBefore(snapshotBefore);
    EXPECT_EQ(sessionOwners(db()), ownersBefore);
    EXPECT_EQ(standIn.processCount(), 1);
    expectLeavingLoginStateKept();
}

TEST_F(AccountSwitchTest, AQuitTheUserHasNotAllowedStopsTheSwitchBeforeAnyChange)
{
    if (!TAVROLIN_PLATFORM_MACOS) {
        GTEST_SKIP() << "only macOS asks WorkBuddy to quit with an Apple event";
    }
    startStandIn();
    home.write(QLatin1String(MacToolsStandIn::automationDeniedMarker), {});
    const QByteArray snapshotBefore = inPlace(snapshotFile);

    const QString error = switchError(profileB);
    EXPECT_TRUE(error.contains(QStringLiteral("系统设置 ▸ 隐私与安全性 ▸ 自动化"))) << error.toStdString();
    expectWorkBuddyFilesAsBefore(snapshotBefore);
    EXPECT_EQ(sessionOwners(db()), ownersBefore);
    // Not terminated behind the user's back either.
    EXPECT_EQ(standIn.processCount(), 1);
    expectLeavingLoginStateKept();
}

TEST_F(AccountSwitchTest, RollbackStopsTheWorkBuddyItStartedBeforePuttingFilesBack)
{
    // WorkBuddy was not running. The copy the switch starts keeps another account and writes
    // that account's cookies as it quits: the leaving account's files must come back after.
    standIn.setControl(QJsonObject{{QStringLiteral("loadUid"), uidC}, {QStringLiteral("writeOnQuit"), true}});
    const QByteArray snapshotBefore = inPlace(snapshotFile);

    EXPECT_EQ(switchError(profileB), QStringLiteral("Bad state: WorkBuddy 未完成目标账号初始化。"));
    EXPECT_TRUE(standIn.waitUntilGone(0ms));
    expectWorkBuddyFilesAsBefore(snapshotBefore);
    EXPECT_EQ(sessionOwners(db()), ownersAllLocalTo(uidA));
    expectLeavingLoginStateKept();
}

TEST_F(AccountSwitchTest, AuthorizedOnlyTargetGetsALegacyAuthDocument)
{
    const AccountProfile profileC{uidC, QStringLiteral("Cleo"), std::nullopt, std::nullopt,
                                  3,    std::nullopt,           std::nullopt};
    runTask(services->store().saveAuthorized(profileC, QStringLiteral("token-C")));
    startStandIn();
    standIn.setControl(QJsonObject{{QStringLiteral("deleteSnapshot"), true}});

    const AccountSwitcherData data = runTask(services->switchTo(profileC));

    EXPECT_EQ(data.currentUid, uidC);
    EXPECT_FALSE(QFileInfo::exists(home.file(cookies)));
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral(".workbuddy/app/session/Local Storage"))));
    const Json auth = JsonX::decode(inPlace(authFile));
    EXPECT_EQ(auth["account"]["uid"], uidC.toStdString());
    EXPECT_EQ(auth["auth"]["accessToken"], "token-C");
    EXPECT_EQ(auth["auth"]["domain"], AccountSwitchService::defaultHostName().toStdString());
    const auto report = standIn.waitForReport();
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->value(QStringLiteral("uid")).toString(), uidC);
    EXPECT_FALSE(QFileInfo::exists(home.file(snapshotFile)));
    EXPECT_EQ(vaultStorage(uidA), "A-storage");
}

TEST_F(AccountSwitchTest, TargetWithoutSavedAuthDocumentKeepsTheCurrentOne)
{
    const AccountProfile profileC{uidC, QStringLiteral("Cleo"), std::nullopt, std::nullopt,
                                  3,    std::nullopt,           std::nullopt};
    runTask(services->store().save(profileC, bundleFor(uidC, "C-storage")));

    const AccountSwitcherData data = runTask(services->switchTo(profileC));

    EXPECT_EQ(data.currentUid, uidC);
    EXPECT_EQ(inPlace(authFile), authDocumentOf(uidA, QStringLiteral("www.workbuddy.example")));
    EXPECT_EQ(inPlace(cookies), cookiesOf(uidC));
    // WorkBuddy was not running before; the switch leaves it running.
    const auto report = standIn.waitForReport();
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->value(QStringLiteral("cookiesUid")).toString(), uidC);
}

TEST_F(AccountSwitchTest, FailureWithoutALeavingAccountRestoresOnlyTheSnapshot)
{
    QDir(home.file(QStringLiteral(".workbuddy/app/session"))).removeRecursively();
    QFile::remove(home.file(snapshotFile));
    QDir().mkpath(home.vaultDir() + QStringLiteral("/.session-sync-backups"));
    const ReadOnlyDir readOnly(home.vaultDir());
    if (!readOnly.effective()) {
        GTEST_SKIP() << "cannot make a directory read-only here";
    }

    const QString error = switchError(profileB);
    EXPECT_TRUE(error.startsWith(QStringLiteral("FileSystemException: Cannot open file"))) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home.file(snapshotFile)));
    EXPECT_EQ(inPlace(cookies), cookiesOf(uidB)); // nobody's login state to put back
    EXPECT_EQ(sessionOwners(db()), ownersAllLocalTo(uidB));
    EXPECT_FALSE(saved(uidB)->lastUsedAt.has_value());
    // The switch started WorkBuddy, which was not running before: the rollback stopped it.
    EXPECT_EQ(standIn.processCount(), 0);
}

// A signed in to WorkBuddy but not saved in Tavrolin: only WorkBuddy's places hold its login.
class UnsavedCurrentTest : public AccountSwitchTest {
protected:
    void SetUp() override
    {
        AccountSwitchTest::SetUp();
        runTask(services->store().deleteAccount(uidA));
    }

    [[nodiscard]] QString saveError()
    {
        try {
            runTask(services->saveCurrentAccount());
        } catch (const PlainError &error) {
            return error.message();
        }
        return QStringLiteral("(no error)");
    }
};

TEST_F(UnsavedCurrentTest, SavingTheSignedInAccountKeepsItsLoginStateForALaterSwitchBack)
{
    const QString session = home.file(QStringLiteral(".workbuddy/app/session"));
    writeRealisticLoginState(session, uidA, LoginStateShape::ofTotal(8 * 1024 * 1024));
    const LoginStateFiles loginA = readLoginState(session);
    startStandIn();
    const QByteArray snapshotBefore = inPlace(snapshotFile);
    ASSERT_EQ(runTask(services->load()).unsavedCurrent->uid, uidA);

    const AccountSwitcherData data = runTask(services->saveCurrentAccount());

    EXPECT_FALSE(data.unsavedCurrent.has_value());
    ASSERT_TRUE(saved(uidA).has_value());
    EXPECT_EQ(saved(uidA)->nickname, QStringLiteral("n-") + uidA);
    LoginStateFiles savedA = runTask(services->store().loadBundle(uidA))->files;
    std::sort(savedA.begin(), savedA.end());
    EXPECT_TRUE(savedA == loginA);
    EXPECT_EQ(runTask(services->store().loadAccountSnapshot(uidA)), QString::fromUtf8(snapshotBefore));
    EXPECT_EQ(runTask(services->store().loadAuthDocument(uidA)),
              QString::fromUtf8(authDocumentOf(uidA, QStringLiteral("www.workbuddy.example"))));
    // Quit for the capture, and running again as A.
    EXPECT_TRUE(standIn.waitForReportWith(QStringLiteral("cookiesUid"), uidA).has_value());
    EXPECT_EQ(standIn.processCount(), 1);

    standIn.clearReport();
    EXPECT_EQ(runTask(services->switchTo(profileB)).currentUid, uidB);
    ASSERT_TRUE(standIn.waitForReportWith(QStringLiteral("cookiesUid"), uidB).has_value());
    EXPECT_EQ(runTask(services->switchTo(*saved(uidA))).currentUid, uidA);
    EXPECT_TRUE(readLoginState(session) == loginA);

    // Nothing unsaved is signed in any more; nothing signed in at all is said so.
    EXPECT_EQ(saveError(), QStringLiteral("WorkBuddy 当前登录的账号已保存。"));
    QFile::remove(home.file(snapshotFile));
    QFile::remove(home.file(cookies));
    QFile::remove(home.file(authFile));
    EXPECT_EQ(saveError(), QStringLiteral("WorkBuddy 当前没有登录的账号。"));
}

TEST_F(UnsavedCurrentTest, ASwitchAwayIsRefusedUntilTheCallerSaysToSaveOrLetGo)
{
    startStandIn();
    const QByteArray snapshotBefore = inPlace(snapshotFile);

    EXPECT_EQ(switchError(profileB), AccountSwitchService::unsavedCurrentText());
    expectWorkBuddyFilesAsBefore(snapshotBefore);
    EXPECT_EQ(sessionOwners(db()), ownersBefore);
    EXPECT_FALSE(saved(uidA).has_value());
    EXPECT_EQ(standIn.processCount(), 1);

    EXPECT_EQ(runTask(services->switchTo(profileB, {}, UnsavedLeaving::save)).currentUid, uidB);
    ASSERT_TRUE(saved(uidA).has_value());
    EXPECT_EQ(vaultStorage(uidA), "A-storage");
}

TEST_F(UnsavedCurrentTest, LettingGoSwitchesWithoutKeepingTheLoginState)
{
    startStandIn();
    EXPECT_EQ(runTask(services->switchTo(profileB, {}, UnsavedLeaving::discard)).currentUid, uidB);
    EXPECT_FALSE(saved(uidA).has_value());
    EXPECT_EQ(vaultStorage(uidA), "(none)");
}

TEST_F(UnsavedCurrentTest, ACaptureThatFailsChangesNothing)
{
    makeCookiesALink();
    startStandIn();
    const QByteArray snapshotBefore = inPlace(snapshotFile);
    const QStringList vaultFilesBefore = QDir(home.vaultDir() + QStringLiteral("/accounts")).entryList(QDir::Files);

    EXPECT_EQ(saveError(), QStringLiteral("Bad state: Cookies 不能是符号链接。"));
    EXPECT_FALSE(saved(uidA).has_value());
    EXPECT_EQ(QDir(home.vaultDir() + QStringLiteral("/accounts")).entryList(QDir::Files), vaultFilesBefore);
    EXPECT_TRUE(QFileInfo(home.file(cookies)).isSymLink());
    expectWorkBuddyFilesAsBefore(snapshotBefore);
    // Stopped for the capture, running again.
    ASSERT_TRUE(standIn.waitForReport().has_value());
    EXPECT_EQ(standIn.processCount(), 1);
}

} // namespace
