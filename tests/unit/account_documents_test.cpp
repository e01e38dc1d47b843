#include "run_task.h"
#include "support/temp_home.h"

#include "facade/app_services.h"
#include "core/errors.h"
#include "core/utils/jsonx.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

namespace {

const QString uidA = QStringLiteral("11111111-1111-4111-8111-111111111111");
const QString uidB = QStringLiteral("22222222-2222-4222-8222-222222222222");

Json decode(const QString &text)
{
    return JsonX::decode(text.toUtf8());
}

std::vector<std::string> keysOf(const Json &object)
{
    std::vector<std::string> keys;
    for (const auto &item : object.items()) {
        keys.push_back(item.key());
    }
    return keys;
}

class AccountDocumentsTest : public ::testing::Test {
protected:
    [[nodiscard]] const AccountSwitchService &documents() const { return services.switchService(); }
    [[nodiscard]] QString host() const { return AccountSwitchService::defaultHostName(); }

    TempHome home;
    AppServices services{home.paths()};
    AccountProfile target{uidA, QStringLiteral("Neo"), std::nullopt, QStringLiteral("pro"),
                          1,    std::nullopt,          std::nullopt};
};

TEST_F(AccountDocumentsTest, DefaultHostIsTheServiceHost)
{
    EXPECT_EQ(host(), QUrl(QStringLiteral(TAVROLIN_SERVICE_BASE_URL)).host().toLower());
    EXPECT_FALSE(host().isEmpty());
}

TEST_F(AccountDocumentsTest, TargetSnapshotWithoutBaseSetsEveryMember)
{
    const Json primary = decode(documents().targetSnapshotDocument(target, std::nullopt, QStringLiteral(" advanced "),
                                                                   std::nullopt, 120.0))
                             .at("primary");
    EXPECT_EQ(keysOf(primary), (std::vector<std::string>{"uid", "nickname", "type", "version", "savedAt", "editionType",
                                                         "isPro", "usageLeft"}));
    EXPECT_EQ(primary.at("type"), "personal");
    EXPECT_EQ(primary.at("version"), 1);
    EXPECT_GT(primary.at("savedAt").get<qint64>(), 0);
    EXPECT_EQ(primary.at("editionType"), "advanced");
    EXPECT_EQ(primary.at("isPro"), true);
    EXPECT_EQ(primary.at("usageLeft"), "120");
}

TEST_F(AccountDocumentsTest, TargetSnapshotEditionsAndCredits)
{
    struct Case {
        std::optional<QString> edition;
        std::optional<double> credits;
        std::optional<std::string> editionType;
        std::optional<bool> isPro;
        std::optional<std::string> usageLeft;
    };
    const QList<Case> cases{
        {QStringLiteral("free"), 0.5, "free", false, "0.5"},
        {std::nullopt, std::nullopt, "pro", true, std::nullopt}, // the profile's stored edition
        {QStringLiteral("   "), 12.5, std::nullopt, std::nullopt, "12.5"},
    };
    for (const Case &c : cases) {
        const Json primary =
            decode(documents().targetSnapshotDocument(target, std::nullopt, c.edition, std::nullopt, c.credits))
                .at("primary");
        EXPECT_EQ(primary.contains("editionType") ? std::optional(primary.at("editionType").get<std::string>())
                                                  : std::nullopt,
                  c.editionType);
        EXPECT_EQ(primary.contains("isPro") ? std::optional(primary.at("isPro").get<bool>()) : std::nullopt, c.isPro);
        EXPECT_EQ(primary.contains("usageLeft") ? std::optional(primary.at("usageLeft").get<std::string>())
                                                : std::nullopt,
                  c.usageLeft);
    }
    EXPECT_EQ(AccountSwitchService::formatUsage(120.0), QStringLiteral("120"));
    EXPECT_EQ(AccountSwitchService::formatUsage(-3.0), QStringLiteral("-3"));
    EXPECT_EQ(AccountSwitchService::formatUsage(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(AccountSwitchService::formatUsage(1e16), QStringLiteral("10000000000000000"));
    EXPECT_EQ(AccountSwitchService::formatUsage(-0.0), QStringLiteral("0"));
}

TEST_F(AccountDocumentsTest, TargetSnapshotKeepsAMatchingBaseRecord)
{
    const QString foreignSnapshot = QStringLiteral(R"({"primary":{"uid":"%1","nickname":"Other"}})").arg(uidB);
    const QString authDocument =
        QStringLiteral(R"({"account":{"avatar":"a.png","uid":"%1","nickname":"Old","lastLogin":true}})").arg(uidA);
    const Json primary =
        decode(documents().targetSnapshotDocument(target, authDocument, std::nullopt, foreignSnapshot, std::nullopt))
            .at("primary");
    EXPECT_EQ(keysOf(primary), (std::vector<std::string>{"avatar", "uid", "nickname", "lastLogin", "version", "type",
                                                         "savedAt", "editionType", "isPro"}));
    EXPECT_EQ(primary.at("nickname"), "Neo");
    EXPECT_EQ(primary.at("avatar"), "a.png");

    const QString ownSnapshot = QStringLiteral(R"({"primary":{"uid":"%1","theme":"dark"}})").arg(uidA);
    const Json fromSnapshot = decode(documents().targetSnapshotDocument(target, QStringLiteral("{bad"), std::nullopt,
                                                                        ownSnapshot, std::nullopt))
                                  .at("primary");
    EXPECT_EQ(fromSnapshot.at("theme"), "dark");
}

TEST_F(AccountDocumentsTest, LegacyAuthDocumentFromACredential)
{
    const Json fromToken = decode(documents().legacyAuthDocument(target, QStringLiteral("plain-token")));
    EXPECT_EQ(keysOf(fromToken), (std::vector<std::string>{"account", "auth", "accounts", "allAccounts"}));
    const Json expectedAccount = Json::parse(
        R"({"uid":"11111111-1111-4111-8111-111111111111","nickname":"Neo","type":"personal","lastLogin":true,"pluginEnabled":true})");
    EXPECT_EQ(fromToken.at("account"), expectedAccount);
    EXPECT_EQ(fromToken.at("accounts"), Json::array({expectedAccount}));
    EXPECT_EQ(fromToken.at("allAccounts"), Json::array({expectedAccount}));
    Json expectedAuth = Json::object();
    expectedAuth["accessToken"] = "plain-token";
    expectedAuth["tokenType"] = "Bearer";
    expectedAuth["domain"] = host().toStdString();
    expectedAuth["scope"] = "openid profile offline_access email";
    expectedAuth["notBeforePolicy"] = 0;
    expectedAuth["sessionState"] = "";
    EXPECT_EQ(fromToken.at("auth").dump(), expectedAuth.dump());

    const Json fromJson = decode(documents().legacyAuthDocument(
        target, QStringLiteral(R"({"refreshToken":"r","accessToken":"t","domain":" other.example ","scope":null})")));
    EXPECT_EQ(keysOf(fromJson.at("auth")), (std::vector<std::string>{"refreshToken", "accessToken", "domain", "scope",
                                                                     "tokenType", "notBeforePolicy", "sessionState"}));
    EXPECT_EQ(fromJson.at("auth").at("domain"), "other.example");
    EXPECT_EQ(fromJson.at("auth").at("scope"), "openid profile offline_access email");

    const Json fromArray = decode(documents().legacyAuthDocument(target, QStringLiteral("[1]")));
    EXPECT_EQ(fromArray.at("auth").at("accessToken"), "[1]");
}

TEST_F(AccountDocumentsTest, NormalizesTheDomainOfAnAuthDocument)
{
    const QString upper =
        QStringLiteral(R"({"account":{"uid":"x"},"auth":{"domain":" HTTPS://%1/login ","t":1}})").arg(host().toUpper());
    EXPECT_EQ(documents().normalizeAuthDocument(upper),
              QStringLiteral(R"({"account":{"uid":"x"},"auth":{"domain":"%1","t":1}})").arg(host()));
    EXPECT_EQ(documents().normalizeAuthDocument(QStringLiteral(R"({"auth":{"domain":" other.example "}})")),
              QStringLiteral(R"({"auth":{"domain":"other.example"}})"));
    EXPECT_EQ(documents().normalizeAuthDocument(QStringLiteral(R"({"auth":{}})")),
              QStringLiteral(R"({"auth":{"domain":"%1"}})").arg(host()));
    for (const QString &unchanged :
         {QStringLiteral("not json"), QStringLiteral(R"({"auth": "x"})"), QStringLiteral("[1, 2]")}) {
        EXPECT_EQ(documents().normalizeAuthDocument(unchanged), unchanged);
    }
}

TEST_F(AccountDocumentsTest, WritingTheAuthDocumentRemovesTheMarker)
{
    const QString path = documents().authDocumentPath();
    EXPECT_EQ(path, home.file(QStringLiteral(
                        "Library/Application Support/WorkBuddyExtension/Data/Public/auth/workbuddy-desktop.info")));
    runTask(documents().writeAuthDocument(QStringLiteral("{\"a\":1}")));
    EXPECT_EQ(home.read(QStringLiteral("Library/Application Support/WorkBuddyExtension/Data/Public/auth/"
                                       "workbuddy-desktop.info")),
              "{\"a\":1}");
    EXPECT_EQ(modeOf(path), 0600u);

    home.write(QStringLiteral("Library/Application Support/WorkBuddyExtension/Data/Public/auth/"
                              "workbuddy-desktop.info.logged-out"),
               "1");
    runTask(documents().writeAuthDocument(QStringLiteral("{\"a\":2}")));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".logged-out")));
}

TEST_F(AccountDocumentsTest, AccountSnapshotReplaceAndRestore)
{
    const QString path = documents().accountSnapshotPath();
    EXPECT_EQ(path, home.file(QStringLiteral(".workbuddy/storage/skeleton/account-snapshot.json")));
    home.write(QStringLiteral(".workbuddy/storage/skeleton/account-snapshot.json.tavrolin.tmp"), "stale");
    runTask(documents().replaceAccountSnapshot(QStringLiteral("{\"primary\":{}}")));
    EXPECT_EQ(home.read(QStringLiteral(".workbuddy/storage/skeleton/account-snapshot.json")), "{\"primary\":{}}");
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".tavrolin.tmp")));

    runTask(documents().restoreAccountSnapshot(QStringLiteral("old"), true));
    EXPECT_EQ(home.read(QStringLiteral(".workbuddy/storage/skeleton/account-snapshot.json")), "old");
    runTask(documents().restoreAccountSnapshot(QString(), false));
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(AccountDocumentsTest, FailedSnapshotWriteLeavesNoTemporaryFile)
{
    // A directory where the snapshot should be makes the rename fail.
    const QString path = documents().accountSnapshotPath();
    QDir().mkpath(path + QStringLiteral("/occupied"));
    EXPECT_THROW(runTask(documents().replaceAccountSnapshot(QStringLiteral("{}"))), FileSystemError);
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".tavrolin.tmp")));
}

TEST_F(AccountDocumentsTest, TargetLoadedFollowsTheSnapshot)
{
    const QString relative = QStringLiteral(".workbuddy/storage/skeleton/account-snapshot.json");
    EXPECT_TRUE(runTask(documents().targetLoaded(uidA))); // no snapshot at all

    struct Case {
        QByteArray snapshot;
        bool loaded;
    };
    const QList<Case> cases{
        {QStringLiteral(R"({"primary":{"uid":"%1"}})").arg(uidA).toUtf8(), true},
        {QStringLiteral(R"({"primary":{"uid":"%1"}})").arg(uidB).toUtf8(), false},
        {"{broken", false},
        // Without a uid in the snapshot the other identity sources decide (none here).
        {R"({"primary":{"uid":7}})", false},
        {R"({"other":1})", false},
    };
    for (const Case &c : cases) {
        home.write(relative, c.snapshot);
        EXPECT_EQ(runTask(documents().targetLoaded(uidA)), c.loaded) << c.snapshot.toStdString();
    }
    QDir().mkpath(home.file(QStringLiteral(".workbuddy/app/session/Partitions/wb-webview-") + uidA));
    home.write(relative, R"({"other":1})");
    EXPECT_TRUE(runTask(documents().targetLoaded(uidA)));
}

} // namespace
