#include "facade/app_services.h"
#include "core/errors.h"
#include "run_task.h"
#include "support/temp_home.h"
#include "support/web_stand_in.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

const QByteArray token = "tok-SECRET-77";

QCoro::Task<void> openNothing(QUrl)
{
    co_return;
}

QByteArray credits(double remaining, const char *code)
{
    return QByteArray::fromStdString(
        Json({{"data", {{"Packages", {{{"CycleRemainCapacity", remaining}}}}, {"SubscriptionPackageCode", code}}}})
            .dump());
}

class WebFacadeTest : public ::testing::Test {
protected:
    WebFacadeTest()
    {
        standIn.answer(statePath, 200, R"({"data":{"state":"s-1","authUrl":"https://login.workbuddy.example/a"}})");
        standIn.script(
            tokenPath,
            {{404, ""}, {404, ""}, {200, R"({"data":{"accessToken":")" + token + R"(","domain":"corp.example"}})"}});
        standIn.answer(accountPath, 200,
                       R"({"data":{"account":{"uid":"u-1","nickname":"Nick","type":"personal","editionType":"pro"}}})");
        standIn.answer(listPath, 200, R"({"data":{"accounts":[{"uid":"u-1","pluginEnabled":true}]}})");
        standIn.answer(summaryPath, 200, credits(42.5, "TCACA_code_027_0FCGVA6vSa"));
    }

    AppServices::Options options(std::chrono::milliseconds authTimeout = 60s) const
    {
        AppServices::Options web;
        web.baseUrl = standIn.baseUrl();
        web.openBrowser = openNothing;
        web.pollInterval = 10ms;
        web.authTimeout = authTimeout;
        web.creditsTimeout = 10s;
        return web;
    }

    QString accountFile(const QString &name) const { return home.vaultDir() + QStringLiteral("/accounts/") + name; }

    TempHome home;
    WebStandIn standIn;
    AppServices services{home.paths(), options()};
};

TEST_F(WebFacadeTest, AddAccountStoresTheAuthorizedAccount)
{
    const AccountSwitcherData data = runTask(services.addAccount());

    ASSERT_EQ(data.accounts.size(), 1);
    const AccountProfile &profile = data.accounts.first();
    EXPECT_EQ(profile.uid, QStringLiteral("u-1"));
    EXPECT_EQ(profile.nickname, QStringLiteral("Nick"));
    EXPECT_EQ(profile.type, QStringLiteral("personal"));
    EXPECT_EQ(profile.editionType, QStringLiteral("pro"));
    EXPECT_GT(profile.createdAt, 0);
    EXPECT_FALSE(profile.lastUsedAt.has_value());
    EXPECT_EQ(profile.cachedCredits, 42.5);
    EXPECT_EQ(data.creditsOf(QStringLiteral("u-1")), 42.5);
    EXPECT_EQ(services.freshCredits().value(QStringLiteral("u-1")),
              (WorkBuddyCredits{42.5, QStringLiteral("flagship")}));
    EXPECT_FALSE(data.currentUid.has_value());

    AccountStore &store = services.store();
    const auto authorized = runTask(store.loadAuthorized(QStringLiteral("u-1")));
    ASSERT_TRUE(authorized.has_value());
    EXPECT_EQ(*authorized,
              QStringLiteral(R"({"accessToken":"tok-SECRET-77","domain":"corp.example","tokenType":"Bearer"})"));

    const auto authDocument = runTask(store.loadAuthDocument(QStringLiteral("u-1")));
    ASSERT_TRUE(authDocument.has_value());
    const Json document = JsonX::decode(authDocument->toUtf8());
    EXPECT_EQ(document.at("account").dump(),
              R"({"uid":"u-1","nickname":"Nick","type":"personal","editionType":"pro","pluginEnabled":true})");
    EXPECT_EQ(document.at("auth").dump(), authorized->toStdString());
    EXPECT_EQ(document.at("accounts").size(), 1u);
    EXPECT_EQ(document.at("allAccounts").size(), 1u);

    const auto snapshot = runTask(store.loadAccountSnapshot(QStringLiteral("u-1")));
    ASSERT_TRUE(snapshot.has_value());
    const Json primary = JsonX::decode(snapshot->toUtf8()).at("primary");
    EXPECT_EQ(primary.at("uid"), "u-1");
    EXPECT_EQ(primary.at("version"), 1);
    EXPECT_GE(primary.at("savedAt").get<qint64>(), profile.createdAt);

    for (const QString &name :
         {QStringLiteral("u-1.oauth"), QStringLiteral("u-1.auth"), QStringLiteral("u-1.account-snapshot")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(modeOf(accountFile(name)) & 0777, mode_t(0600));
        EXPECT_FALSE(
            home.read(QStringLiteral("Library/Application Support/Tavrolin/accounts/") + name).contains(token));
    }
    EXPECT_FALSE(home.read(QStringLiteral("Library/Application Support/Tavrolin/accounts.json")).contains(token));

    const QList<WebStandIn::Request> queries = standIn.requestsTo(summaryPath);
    ASSERT_EQ(queries.size(), 1);
    EXPECT_EQ(queries.first().header("authorization"), "Bearer " + token);
    EXPECT_EQ(queries.first().header("x-user-id"), "u-1");
    EXPECT_EQ(queries.first().header("x-domain"), "corp.example");
}

TEST_F(WebFacadeTest, AFailedCreditsQueryStillAddsTheAccount)
{
    standIn.answer(summaryPath, 401, "{}");
    const AccountSwitcherData data = runTask(services.addAccount());
    ASSERT_EQ(data.accounts.size(), 1);
    EXPECT_FALSE(data.creditsOf(QStringLiteral("u-1")).has_value());
    EXPECT_TRUE(services.freshCredits().isEmpty());
}

TEST_F(WebFacadeTest, AFailedAuthorizationWritesNothing)
{
    const QList<std::pair<QString, WebStandIn::Reply>> failures = {
        {statePath, {200, "[]"}},
        {tokenPath, {500, "{}"}},
        {accountPath, {200, "{\"data\":{\"uid\":\"\xff\"}}"}},
        {accountPath, {403, "{}"}},
        {listPath, {200, R"({"data":{"accounts":"u-1"}})"}},
    };
    for (const auto &[path, reply] : failures) {
        SCOPED_TRACE(path.toStdString() + " " + std::to_string(reply.status));
        WebStandIn failing;
        failing.answer(statePath, 200, R"({"state":"s","authUrl":"https://login.workbuddy.example/a"})");
        failing.answer(tokenPath, 200, R"({"token":")" + token + R"("})");
        failing.answer(accountPath, 200, R"({"uid":"u-1"})");
        failing.answer(listPath, 200, R"({"accounts":[{"uid":"u-1"}]})");
        failing.script(path, {reply});
        AppServices::Options web = options();
        web.baseUrl = failing.baseUrl();
        AppServices isolated(home.paths(), web);

        try {
            runTask(isolated.addAccount());
            ADD_FAILURE() << "addAccount succeeded";
        } catch (const AppError &error) {
            EXPECT_FALSE(error.text().contains(QString::fromUtf8(token)));
        }
        EXPECT_FALSE(QDir(home.vaultDir()).exists());
        EXPECT_TRUE(failing.requestsTo(summaryPath).isEmpty());
    }

    AppServices::Options impatient = options(200ms);
    standIn.answer(tokenPath, 404, "");
    AppServices timingOut(home.paths(), impatient);
    EXPECT_EQ(failureOf<TimeoutError>(timingOut.addAccount()).message(), QStringLiteral("WorkBuddy 浏览器授权超时。"));
    EXPECT_FALSE(QDir(home.vaultDir()).exists());
}

class RefreshTest : public WebFacadeTest {
protected:
    void addAccount(const QString &uid, const QString &credential)
    {
        AccountProfile profile;
        profile.uid = uid;
        profile.nickname = uid;
        profile.createdAt = 1;
        runTask(services.store().saveAuthorized(profile, credential));
    }

    static QString credential(const QByteArray &accessToken, const Json &domain = nullptr)
    {
        Json auth = {{"accessToken", accessToken.toStdString()}};
        if (!domain.is_null()) {
            auth["domain"] = domain;
        }
        return QString::fromStdString(auth.dump());
    }
};

TEST_F(RefreshTest, RefreshesEveryAccountAndKeepsFailuresSilent)
{
    addAccount(QStringLiteral("a"), credential("tok-a", "corp.example"));
    addAccount(QStringLiteral("b"), credential("tok-b"));
    runTask(services.store().saveCachedCredits(QStringLiteral("b"), 5.0));
    addAccount(QStringLiteral("c"), credential("tok-c"));
    ASSERT_TRUE(QFile::remove(accountFile(QStringLiteral("c.oauth"))));
    addAccount(QStringLiteral("d"), QStringLiteral("plain-token"));
    addAccount(QStringLiteral("e"), credential("tok-e", 7));
    addAccount(QStringLiteral("f"), credential("tok-f"));
    addAccount(QStringLiteral("g"), QStringLiteral(R"({"accessToken":12})"));

    standIn.handle(summaryPath, [](const WebStandIn::Request &request) {
        const QByteArray user = request.header("x-user-id").value_or("");
        if (user == "a") {
            return WebStandIn::Reply{200, credits(10, "TCACA_code_023_4xbGhMrE6q"), 100ms};
        }
        if (user == "f") {
            return WebStandIn::Reply{200, credits(0.5, ""), 50ms};
        }
        return WebStandIn::Reply{401, "{}"};
    });

    const AccountSwitcherData data = runTask(services.refreshCredits());

    QStringList asked;
    for (const WebStandIn::Request &request : standIn.requestsTo(summaryPath)) {
        asked.append(QString::fromUtf8(request.header("x-user-id").value_or("")));
    }
    asked.sort();
    EXPECT_EQ(asked, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("f")}));

    EXPECT_EQ(services.freshCredits().size(), 2);
    EXPECT_EQ(services.freshCredits().value(QStringLiteral("a")), (WorkBuddyCredits{10, QStringLiteral("youth")}));
    EXPECT_EQ(services.freshCredits().value(QStringLiteral("f")), (WorkBuddyCredits{0.5, QStringLiteral("free")}));

    const QList<std::pair<QString, std::optional<double>>> expected = {
        {QStringLiteral("a"), 10.0},         {QStringLiteral("b"), 5.0},          {QStringLiteral("c"), std::nullopt},
        {QStringLiteral("d"), std::nullopt}, {QStringLiteral("e"), std::nullopt}, {QStringLiteral("f"), 0.5},
        {QStringLiteral("g"), std::nullopt}};
    EXPECT_EQ(data.credits, expected);
    // Only the figures this refresh confirmed count as fresh; b's is a cached one.
    EXPECT_EQ(data.freshUids, (QSet<QString>{QStringLiteral("a"), QStringLiteral("f")}));
    const QList<AccountProfile> stored = runTask(services.store().list());
    ASSERT_EQ(stored.size(), 7);
    for (qsizetype i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i].uid, expected[i].first);
        EXPECT_EQ(stored[i].cachedCredits, expected[i].second) << stored[i].uid.toStdString();
    }
}

TEST_F(RefreshTest, AFailedRefreshKeepsTheLastKnownCredits)
{
    addAccount(QStringLiteral("a"), credential("tok-a"));
    standIn.script(summaryPath, {{200, credits(10, "")}, {500, "{}"}, {200, credits(3, "")}});

    runTask(services.refreshAccountCredits(QStringLiteral("a")));
    EXPECT_TRUE(runTask(services.load()).freshUids.contains(QStringLiteral("a")));
    runTask(services.refreshAccountCredits(QStringLiteral("a")));
    EXPECT_EQ(services.freshCredits().value(QStringLiteral("a")).remaining, 10.0);
    EXPECT_EQ(runTask(services.store().list()).first().cachedCredits, 10.0);
    // The figure shown is the last known one, but no longer a confirmed one.
    EXPECT_FALSE(runTask(services.load()).freshUids.contains(QStringLiteral("a")));

    const AccountSwitcherData data = runTask(services.refreshCredits());
    EXPECT_EQ(services.freshCredits().value(QStringLiteral("a")).remaining, 3.0);
    EXPECT_EQ(data.creditsOf(QStringLiteral("a")), 3.0);
    EXPECT_EQ(standIn.requestsTo(summaryPath).size(), 3);
}

} // namespace
