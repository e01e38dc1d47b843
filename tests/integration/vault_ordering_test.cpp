#include "facade/app_services.h"
#include "run_task.h"
#include "slow_secret_store.h"
#include "support/temp_home.h"
#include "support/web_stand_in.h"

#include <QDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Every credits refresh reports this figure; explicit updates use whole numbers.
constexpr double refreshedCredits = 0.5;
constexpr int operationCount = 1000;
constexpr int accountCount = 16;

QCoro::Task<void> openNothing(QUrl)
{
    co_return;
}

QString uidOf(int number)
{
    return QStringLiteral("acc-%1").arg(number);
}

QString credentialOf(int step)
{
    return QStringLiteral(R"({"accessToken":"tok-%1"})").arg(step);
}

AuthBundle bundleOf(const QString &uid, int step)
{
    const QByteArray content = QByteArray::number(step);
    return AuthBundle{
        uid, 1, {{QStringLiteral("Cookies"), content}, {QStringLiteral("Local Storage/leveldb/1.log"), content}}};
}

// What the vault must hold when every update runs alone, in the order it was asked for.
struct ExpectedAccount {
    QString nickname;
    bool used = false;
    std::optional<double> credits;
    std::optional<int> bundleStep;
    std::optional<int> credentialStep;
};

class ExpectedVault {
public:
    void record(const QString &uid, const QString &nickname)
    {
        if (!m_accounts.contains(uid)) {
            m_order.push_back(uid);
        }
        ExpectedAccount &account = m_accounts[uid];
        account.nickname = nickname;
        account.used = false; // a replaced profile does not carry its last use over
    }
    void save(const QString &uid, int step)
    {
        record(uid, QStringLiteral("n%1").arg(step));
        m_accounts[uid].bundleStep = step;
    }
    void saveAuthorized(const QString &uid, int step)
    {
        record(uid, QStringLiteral("n%1").arg(step));
        m_accounts[uid].credentialStep = step;
    }
    void markUsed(const QString &uid)
    {
        if (m_accounts.contains(uid)) {
            m_accounts[uid].used = true;
        }
    }
    void saveCachedCredits(const QString &uid, double credits)
    {
        if (m_accounts.contains(uid)) {
            m_accounts[uid].credits = credits;
        }
    }
    void remove(const QString &uid)
    {
        m_accounts.erase(uid);
        m_order.removeAll(uid);
    }

    [[nodiscard]] const QStringList &order() const { return m_order; }
    [[nodiscard]] const ExpectedAccount &at(const QString &uid) const { return m_accounts.at(uid); }

private:
    std::map<QString, ExpectedAccount> m_accounts;
    QStringList m_order;
};

// A periodic refresh as the accounts screen runs it, independent of the updates.
QCoro::Task<AccountSwitcherData> refreshAfter(AppServices *services, std::chrono::milliseconds delay)
{
    co_await QCoro::sleepFor(delay);
    co_return co_await services->refreshCredits();
}

AppServices::Options webOptions(const QUrl &baseUrl, std::shared_ptr<SecretStore> secretStore)
{
    AppServices::Options options;
    options.secretStore = std::move(secretStore);
    options.baseUrl = baseUrl;
    options.openBrowser = openNothing;
    options.creditsTimeout = 30s;
    return options;
}

} // namespace

// A thousand overlapping vault updates and credits refreshes, started together on a fresh
// vault, end exactly as if each had run alone in the order it was asked for.
TEST(VaultOrderingTest, OverlappingUpdatesAndRefreshesLoseNothingAndBringNothingBack)
{
    TempHome home;
    WebStandIn standIn;
    standIn.answer(summaryPath, 200,
                   QByteArray::fromStdString(
                       Json({{"data", {{"Packages", {{{"CycleRemainCapacity", refreshedCredits}}}}}}}).dump()));
    // The first sealings wait for the key while later updates are already queued.
    FileSecretStore secrets(home.vaultDir() + QStringLiteral("/secrets"));
    const auto slowSecrets = std::make_shared<SlowSecretStore>(secrets);
    AppServices services(home.paths(), webOptions(standIn.baseUrl(), slowSecrets));
    AccountStore &store = services.store();

    std::mt19937 random(20261215);
    ExpectedVault expected;
    std::vector<QCoro::Task<void>> updates;
    std::vector<QCoro::Task<AccountSwitcherData>> refreshes;
    // One account is never deleted, so the key must be created exactly once.
    const QString kept = uidOf(0);
    updates.push_back(
        store.saveAuthorized(AccountProfile{kept, QStringLiteral("n0"), {}, {}, 1, {}, {}}, credentialOf(0)));
    expected.saveAuthorized(kept, 0);

    for (int step = 1; step < operationCount; ++step) {
        const QString uid = uidOf(int(random() % accountCount));
        const AccountProfile profile{uid, QStringLiteral("n%1").arg(step), {}, {}, step, {}, {}};
        switch (random() % 6) {
        case 0:
            updates.push_back(store.save(profile, bundleOf(uid, step)));
            expected.save(uid, step);
            break;
        case 1:
            updates.push_back(store.saveAuthorized(profile, credentialOf(step)));
            expected.saveAuthorized(uid, step);
            break;
        case 2:
            updates.push_back(store.markUsed(uid));
            expected.markUsed(uid);
            break;
        case 3:
        case 4:
            updates.push_back(store.saveCachedCredits(uid, double(step)));
            expected.saveCachedCredits(uid, double(step));
            break;
        default:
            if (uid != kept) {
                updates.push_back(store.deleteAccount(uid));
                expected.remove(uid);
            }
            break;
        }
        if (step % 50 == 0) {
            refreshes.push_back(refreshAfter(&services, step * 20ms));
        }
    }
    for (QCoro::Task<void> &update : updates) {
        runTask(std::move(update));
    }
    for (QCoro::Task<AccountSwitcherData> &refresh : refreshes) {
        runTask(std::move(refresh));
    }
    ASSERT_FALSE(standIn.requestsTo(summaryPath).isEmpty());
    EXPECT_EQ(slowSecrets->writes, 1);

    const QList<AccountProfile> listed = runTask(store.list());
    QStringList listedUids;
    for (const AccountProfile &profile : listed) {
        listedUids.append(profile.uid);
    }
    ASSERT_EQ(listedUids, expected.order());

    for (const AccountProfile &profile : listed) {
        SCOPED_TRACE(profile.uid.toStdString());
        const ExpectedAccount &account = expected.at(profile.uid);
        EXPECT_EQ(profile.nickname, account.nickname);
        EXPECT_EQ(profile.lastUsedAt.has_value(), account.used);
        // A refresh may legitimately have the last word on the figure.
        if (profile.cachedCredits != refreshedCredits) {
            EXPECT_EQ(profile.cachedCredits, account.credits);
        }
        // Every sealed file opens, so all were sealed under the one key that is stored.
        const auto bundle = runTask(store.loadBundle(profile.uid));
        EXPECT_EQ(bundle.has_value(), account.bundleStep.has_value());
        if (bundle && account.bundleStep) {
            EXPECT_EQ(*bundle, bundleOf(profile.uid, *account.bundleStep));
        }
        const auto credential = runTask(store.loadAuthorized(profile.uid));
        EXPECT_EQ(credential.has_value(), account.credentialStep.has_value());
        if (credential && account.credentialStep) {
            EXPECT_EQ(*credential, credentialOf(*account.credentialStep));
        }
    }

    // Deleted accounts left nothing behind.
    for (const QString &name : QDir(store.accountsDir()).entryList(QDir::Files | QDir::Hidden)) {
        EXPECT_TRUE(expected.order().contains(name.section(u'.', 0, 0))) << name.toStdString();
    }
    EXPECT_EQ(QDir(home.vaultDir() + QStringLiteral("/secrets")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("dek.secret")});
}
