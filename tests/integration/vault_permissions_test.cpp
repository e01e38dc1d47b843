#include "core/log.h"
#include "facade/app_services.h"
#include "run_task.h"
#include "support/temp_home.h"
#include "support/web_stand_in.h"
#include "support/workbuddy_fixture.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

const QString signedInUid = QStringLiteral("11111111-1111-4111-8111-111111111111");
const QString addedUid = QStringLiteral("u-1");
const QByteArray addedToken = "tok-ADDED-4d1f";
const QByteArray signedInToken = "tok-SIGNED-IN-8c2e";
const QByteArray storageSecret = "local-storage-SECRET-5a7b";

const QString cookies = QStringLiteral(".workbuddy/app/session/Cookies");
const QString storageFile = QStringLiteral(".workbuddy/app/session/Local Storage/leveldb/000003.log");
const QString snapshotFile = QStringLiteral(".workbuddy/storage/skeleton/account-snapshot.json");
const QString authFile =
    QStringLiteral("Library/Application Support/WorkBuddyExtension/Data/Public/auth/workbuddy-desktop.info");

QCoro::Task<void> openNothing(QUrl)
{
    co_return;
}

class VaultPermissionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        standInWeb.answer(statePath, 200,
                          R"({"data":{"state":"state-7Q4x","authUrl":"https://login.workbuddy.example/a"}})");
        standInWeb.answer(tokenPath, 200,
                          R"({"data":{"accessToken":")" + addedToken + R"(","domain":"corp.example"}})");
        standInWeb.answer(accountPath, 200, R"({"data":{"account":{"uid":"u-1","nickname":"Nick"}}})");
        standInWeb.answer(listPath, 200, R"({"data":{"accounts":[{"uid":"u-1"}]}})");
        standInWeb.answer(summaryPath, 200, R"({"data":{"Packages":[{"CycleRemainCapacity":12}]}})");

        // WorkBuddy runs, signed in with a saved account.
        home.write(cookies, "uid=" + signedInUid.toUtf8());
        home.write(storageFile, storageSecret);
        home.write(snapshotFile,
                   QStringLiteral(R"({"primary":{"uid":"%1","nickname":"Sam"}})").arg(signedInUid).toUtf8());
        home.write(authFile, R"({"account":{"uid":")" + signedInUid.toUtf8() + R"("},"auth":{"accessToken":")" +
                                 signedInToken + R"(","domain":"www.workbuddy.example"}})");
        createWorkBuddyDb(home.file(QStringLiteral(".workbuddy/workbuddy.db")), {{QStringLiteral("s1"), signedInUid}});
        runTask(
            services.store().save(AccountProfile{signedInUid, QStringLiteral("Sam"), {}, {}, 1, {}, {}},
                                  AuthBundle{signedInUid,
                                             1,
                                             {{QStringLiteral("Cookies"), "uid=" + signedInUid.toUtf8()},
                                              {QStringLiteral("Local Storage/leveldb/000003.log"), storageSecret}}}));
        workBuddy.start();
        ASSERT_TRUE(workBuddy.waitForReport().has_value());
        workBuddy.clearReport();
    }

    AppServices::Options options() const
    {
        AppServices::Options result;
        result.baseUrl = standInWeb.baseUrl();
        result.openBrowser = openNothing;
        result.pollInterval = 10ms;
        result.quitDeadline = 5s;
        result.quitPollInterval = 50ms;
        result.switchWait = SwitchWait{40, 100ms};
        return result;
    }

    [[nodiscard]] AccountProfile saved(const QString &uid)
    {
        for (const AccountProfile &profile : runTask(services.store().list())) {
            if (profile.uid == uid) {
                return profile;
            }
        }
        ADD_FAILURE() << "not saved: " << uid.toStdString();
        return {};
    }

    // Every vault entry is owner-only, and no secret stands anywhere in it unsealed.
    void expectVaultLockedDown() const
    {
        EXPECT_EQ(modeOf(home.vaultDir()) & 0777, mode_t(0700));
        const QList<QByteArray> secrets{addedToken, signedInToken, storageSecret, "uid=" + signedInUid.toUtf8(),
                                        storageSecret.toBase64()};
        QDirIterator entries(home.vaultDir(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        int files = 0;
        while (entries.hasNext()) {
            const QString path = entries.next();
            SCOPED_TRACE(path.toStdString());
            if (entries.fileInfo().isDir()) {
                EXPECT_EQ(modeOf(path) & 0777, mode_t(0700));
                continue;
            }
            ++files;
            EXPECT_EQ(modeOf(path) & 0777, mode_t(0600));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray content = file.readAll();
            for (const QByteArray &secret : secrets) {
                EXPECT_FALSE(content.contains(secret)) << secret.toStdString();
            }
        }
        EXPECT_GT(files, 0);
    }

    void expectWorkBuddyCredentialsOwnerOnly() const
    {
        for (const QString &relative : {cookies, storageFile, authFile}) {
            SCOPED_TRACE(relative.toStdString());
            EXPECT_EQ(modeOf(home.file(relative)) & 0777, mode_t(0600));
        }
    }

    TempHome home;
    WebStandIn standInWeb;
    StandInApp workBuddy{home};
    AppServices services{home.paths(), options()};
};

} // namespace

TEST_F(VaultPermissionsTest, AddSwitchAndDeleteLeaveOnlyOwnerOnlySealedFiles)
{
    expectVaultLockedDown();
    runTask(services.addAccount());
    expectVaultLockedDown();

    // Away to the added account (its login state comes from its authorization) ...
    workBuddy.setControl(QJsonObject{{QStringLiteral("deleteSnapshot"), true}});
    EXPECT_EQ(runTask(services.switchTo(saved(addedUid))).currentUid, addedUid);
    ASSERT_TRUE(workBuddy.waitForReport().has_value());
    workBuddy.clearReport();
    expectVaultLockedDown();
    EXPECT_EQ(modeOf(home.file(authFile)) & 0777, mode_t(0600));

    // ... and back to the one captured on the way, whose login state comes from the vault.
    workBuddy.setControl({});
    EXPECT_EQ(runTask(services.switchTo(saved(signedInUid))).currentUid, signedInUid);
    ASSERT_TRUE(workBuddy.waitForReport().has_value());
    expectVaultLockedDown();
    expectWorkBuddyCredentialsOwnerOnly();
    EXPECT_EQ(home.read(storageFile), storageSecret);

    runTask(services.deleteAccount(saved(addedUid)));
    runTask(services.deleteAccount(saved(signedInUid)));
    EXPECT_TRUE(runTask(services.store().list()).isEmpty());
    EXPECT_FALSE(QFile::exists(home.vaultDir() + QStringLiteral("/secrets/dek.secret")));
    expectVaultLockedDown();
}

TEST_F(VaultPermissionsTest, TheLogOfAFullCycleHoldsEveryStepAndNoSecret)
{
    const QString logDir = home.file(QStringLiteral("logs"));
    ASSERT_TRUE(Log::installFile(logDir));
    runTask(services.addAccount());
    // WorkBuddy signs in as the added account and keeps a login state of its own for it.
    workBuddy.setControl(QJsonObject{{QStringLiteral("signIn"), true}});
    EXPECT_EQ(runTask(services.switchTo(saved(addedUid))).currentUid, addedUid);
    ASSERT_TRUE(workBuddy.waitForReport().has_value());
    workBuddy.clearReport();
    runTask(services.refreshCredits());
    workBuddy.setControl({});
    EXPECT_EQ(runTask(services.switchTo(saved(signedInUid))).currentUid, signedInUid);
    ASSERT_TRUE(workBuddy.waitForReport().has_value());
    // A switch after which WorkBuddy cannot start is rolled back step by step.
    ASSERT_TRUE(QFile::remove(workBuddy.executable()));
    EXPECT_THROW(runTask(services.switchTo(saved(addedUid))), std::exception);
    QFile keyFile(home.vaultDir() + QStringLiteral("/secrets/dek.secret"));
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
    const QByteArray key = keyFile.readAll().trimmed();
    Log::uninstallFile();

    const QString logFile = logDir + QStringLiteral("/tavrolin.log");
    EXPECT_EQ(modeOf(logDir) & 0777, mode_t(0700));
    EXPECT_EQ(modeOf(logFile) & 0777, mode_t(0600));
    QFile file(logFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray log = file.readAll();
    SCOPED_TRACE(log.toStdString());

    const QByteArray away = "switch to " + addedUid.toUtf8();
    for (const QByteArray &expected :
         {away + " from " + signedInUid.toUtf8(), QByteArray("step: WorkBuddy stopped"),
          QByteArray("step: leaving account saved"), QByteArray("step: target login in place"),
          QByteArray("step: account snapshot written"), QByteArray("step: sessions handed over"),
          QByteArray("step: WorkBuddy started"), QByteArray("step: WorkBuddy signed in as the target"), away + " done",
          away + " failed: Bad state: 无法启动 WorkBuddy。", QByteArray("roll back: sessions handed back"),
          QByteArray("roll back: account snapshot restored"), QByteArray("roll back: login state restored"),
          QByteArray("roll back: WorkBuddy started again failed: Bad state: 无法启动 WorkBuddy。"),
          QByteArray("POST /v2/plugin/auth/state 200"), summaryPath.toUtf8() + " 200"}) {
        EXPECT_TRUE(log.contains(expected)) << expected.toStdString();
    }
    ASSERT_FALSE(key.isEmpty());
    for (const QByteArray &secret :
         {addedToken, signedInToken, storageSecret, storageSecret.toBase64(), key, "uid=" + signedInUid.toUtf8(),
          QByteArray("accessToken"), QByteArray("CycleRemainCapacity"), QByteArray("state-7Q4x")}) {
        EXPECT_FALSE(log.contains(secret)) << secret.toStdString();
    }
}
