#include "facade/app_services.h"
#include "core/errors.h"
#include "temp_home.h"
#include "run_task.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

const QString uuidA = QStringLiteral("0f9c2a3e-aaaa-4bbb-8ccc-123456789abc");
const QString uuidB = QStringLiteral("1e8d3b4f-bbbb-4ccc-9ddd-23456789abcd");

AccountProfile profile(const QString &uid, std::optional<double> credits = std::nullopt)
{
    AccountProfile result;
    result.uid = uid;
    result.createdAt = 1;
    result.cachedCredits = credits;
    return result;
}

} // namespace

TEST(AppServicesTest, EmptyHomeFailsWithAStateErrorAndCreatesNothing)
{
    const QByteArray previous = qgetenv("HOME");
    qputenv("HOME", "");
    try {
        runTask(AppServices::create());
        ADD_FAILURE() << "created without a home";
    } catch (const StateError &error) {
        EXPECT_EQ(error.text(), "Bad state: 无法读取用户目录。");
    }
    qunsetenv("HOME");
    EXPECT_THROW(runTask(AppServices::create()), StateError);
    qputenv("HOME", previous);
}

TEST(AppServicesTest, FreshMachineLoadsEmptyData)
{
    TempHome home;
    const auto services = runTask(AppServices::create());
    EXPECT_EQ(services->paths().home(), home.path());
    const AccountSwitcherData data = runTask(services->load());
    EXPECT_TRUE(data.accounts.isEmpty());
    EXPECT_TRUE(data.credits.isEmpty());
    EXPECT_EQ(data.currentUid, std::nullopt);
    EXPECT_TRUE(data.statistics.isEmpty());
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

TEST(AppServicesTest, LoadListsAccountsWithTheirCreditsAndTheCurrentAccount)
{
    TempHome home;
    const auto services = runTask(AppServices::create());
    runTask(services->store().saveAuthorized(profile(uuidA, 12.5), "token-a"));
    runTask(services->store().saveAuthorized(profile(uuidB), "token-b"));
    home.write(".workbuddy/storage/skeleton/account-snapshot.json",
               QStringLiteral(R"({"primary":{"uid":"%1"}})").arg(uuidB).toUtf8());

    const AccountSwitcherData data = runTask(services->load());
    ASSERT_EQ(data.accounts.size(), 2);
    EXPECT_EQ(data.currentUid, uuidB);
    const AccountSwitcherData::Credits expected{{uuidA, 12.5}, {uuidB, std::nullopt}};
    EXPECT_EQ(data.credits, expected);
}

TEST(AppServicesTest, DeleteRemovesTheAccountAndReturnsFreshData)
{
    TempHome home;
    const auto services = runTask(AppServices::create());
    runTask(services->store().saveAuthorized(profile(uuidA), "token-a"));
    runTask(services->store().saveAuthorized(profile(uuidB), "token-b"));

    const AccountSwitcherData data = runTask(services->deleteAccount(profile(uuidA)));
    ASSERT_EQ(data.accounts.size(), 1);
    EXPECT_EQ(data.accounts[0].uid, uuidB);
    EXPECT_EQ(runTask(services->store().loadAuthorized(uuidA)), std::nullopt);
    EXPECT_THROW(runTask(services->deleteAccount(profile("../x"))), ArgumentError);
}
