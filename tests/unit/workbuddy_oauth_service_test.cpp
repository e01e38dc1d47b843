#include "core/errors.h"
#include "services/web/workbuddy_oauth_service.h"
#include "run_task.h"
#include "support/web_stand_in.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Holds '+', '/', space and '=' so the query checks prove the state travels encoded and decodes
// back to exactly this text.
const QString state = QStringLiteral("st+a/te =1");
// Carries a recognisable marker so failure() can check that no error text ever echoes the token.
const QString token = QStringLiteral("tok-SECRET-42");
const QString pageUrl = QStringLiteral("https://login.workbuddy.example/authorize?state=st");

QByteArray json(const Json &value)
{
    return QByteArray::fromStdString(value.dump());
}

// Appends before throwing, so a failing open is still recorded; the message matches the service's
// own text for a failed browser open.
QCoro::Task<void> recordOpen(QList<QUrl> *opened, bool fail, QUrl url)
{
    opened->append(url);
    if (fail) {
        throw StateError(QStringLiteral("无法打开 WorkBuddy 浏览器授权页面。"));
    }
    co_return;
}

// Opener that succeeds without doing anything, for tests that have no fixture to record into.
QCoro::Task<void> openNothing(QUrl)
{
    co_return;
}

class OAuthServiceTest : public ::testing::Test {
protected:
    OAuthServiceTest()
    {
        standIn.answer(statePath, 200,
                       json({{"data", {{"state", state.toStdString()}, {"authUrl", pageUrl.toStdString()}}}}));
        // The first five answers (404, 409, unparsable, empty token, non-string token) must all
        // count as "not yet" so polling goes on; only the sixth succeeds. That gives the six polls
        // MakesTheFourCallsAsDocumented counts, and its mixed-case domain is what the x-domain
        // header lowercases.
        standIn.script(tokenPath, {{404, ""},
                                   {409, "{}"},
                                   {400, "not json"},
                                   {200, R"({"data":{"token":""}})"},
                                   {200, R"({"data":{"token":17}})"},
                                   {200, json({{"data",
                                                {{"accessToken", token.toStdString()},
                                                 {"refreshToken", "r"},
                                                 {"domain", "WWW.WorkBuddy.Example"}}}})}});
        // uid and nickname are padded so tests can tell the trimmed authorization fields from the
        // untouched account JSON.
        standIn.answer(accountPath, 200,
                       R"({"data":{"account":{"uid":" u-1 ","nickname":" Nick ","type":"Personal",)"
                       R"("enterpriseId":null,"editionType":"pro"}}})");
        // Of these entries, the tests expect accounts to hold only the " personal " u-1 one, and
        // allAccounts to keep the three objects while dropping the "junk" string.
        standIn.answer(listPath, 200,
                       R"({"data":{"accounts":[{"uid":"u-1","type":"team","nickname":"Team"},)"
                       R"({"uid":"u-1","type":" personal ","pluginEnabled":true,"credits":5,"enterpriseId":"e9"},)"
                       R"("junk",{"uid":"u-2","pluginEnabled":"true"}]}})");
    }

    // The lambda reads opened and failOpen through this when it is called, so a test can set
    // failOpen after construction. 10ms is the poll interval; authTimeout bounds the whole
    // authorization.
    WorkBuddyOAuthService makeService(std::chrono::milliseconds authTimeout = 60s)
    {
        return WorkBuddyOAuthService(
            standIn.baseUrl(), [this](QUrl url) { return recordOpen(&opened, failOpen, std::move(url)); }, 10ms,
            authTimeout);
    }

    WorkBuddyAuthorization authorize(std::chrono::milliseconds authTimeout = 60s)
    {
        WorkBuddyOAuthService service = makeService(authTimeout);
        return runTask(service.authorize());
    }

    // Runs an authorization that must fail; its text must never carry the token.
    template <typename Error>
    QString failure(std::chrono::milliseconds authTimeout = 60s)
    {
        WorkBuddyOAuthService service = makeService(authTimeout);
        const Error error = failureOf<Error>(service.authorize());
        EXPECT_FALSE(error.text().contains(token));
        return error.text();
    }

    // The text of any failure, or a marker when the authorization succeeded.
    QString anyFailure()
    {
        // Catches the AppError base so one loop can compare texts of mixed error kinds, prefix
        // included.
        WorkBuddyOAuthService service = makeService();
        try {
            runTask(service.authorize());
        } catch (const AppError &error) {
            return error.text();
        }
        return QStringLiteral("<succeeded>");
    }

    WebStandIn standIn;
    QList<QUrl> opened;
    bool failOpen = false;
};

TEST_F(OAuthServiceTest, MakesTheFourCallsAsDocumented)
{
    authorize();

    const QList<WebStandIn::Request> requests = standIn.requests();
    // One state call, six token polls, then the account and list calls.
    ASSERT_EQ(requests.size(), 9);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, statePath);
    EXPECT_EQ(requests[0].query.toString(QUrl::FullyDecoded), QStringLiteral("platform=workbuddy"));
    // The POST has no body, so no content-type may be sent; on failure the header names present
    // are printed.
    EXPECT_FALSE(requests[0].header("content-type")) << requests[0].headerNames().join(',').toStdString();
    for (int poll = 1; poll <= 6; ++poll) {
        EXPECT_EQ(requests[poll].method, "GET");
        EXPECT_EQ(requests[poll].path, tokenPath);
        EXPECT_EQ(requests[poll].query.queryItems(QUrl::FullyDecoded),
                  (QList<std::pair<QString, QString>>{{QStringLiteral("state"), state}}));
        EXPECT_FALSE(requests[poll].header("authorization"));
    }
    EXPECT_EQ(requests[7].method, "GET");
    EXPECT_EQ(requests[7].path, accountPath);
    // The account call repeats the state as a query item next to the bearer token.
    EXPECT_EQ(requests[7].query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded), state);
    EXPECT_EQ(requests[7].header("authorization"), "Bearer " + token.toUtf8());
    // x-domain is sent only on the list call, lowercased from the domain in the token answer.
    EXPECT_FALSE(requests[7].header("x-domain"));
    EXPECT_EQ(requests[8].method, "GET");
    EXPECT_EQ(requests[8].path, listPath);
    EXPECT_TRUE(requests[8].query.isEmpty());
    EXPECT_EQ(requests[8].header("authorization"), "Bearer " + token.toUtf8());
    EXPECT_EQ(requests[8].header("x-domain"), "www.workbuddy.example");
    for (const WebStandIn::Request &request : requests) {
        EXPECT_EQ(request.header("accept"), "application/json");
        EXPECT_TRUE(request.body.isEmpty());
    }
    // Opened exactly once, with the authUrl from the state answer.
    EXPECT_EQ(opened, QList<QUrl>{QUrl(pageUrl)});
}

TEST_F(OAuthServiceTest, BuildsTheAuthorizationFromTheMergedAccount)
{
    const WorkBuddyAuthorization authorization = authorize();

    EXPECT_EQ(authorization.uid, QStringLiteral("u-1"));
    EXPECT_EQ(authorization.accessToken, token);
    EXPECT_EQ(authorization.nickname, QStringLiteral("Nick"));
    EXPECT_EQ(authorization.type, QStringLiteral("Personal"));
    EXPECT_EQ(authorization.auth.dump(),
              R"({"accessToken":"tok-SECRET-42","refreshToken":"r","domain":"WWW.WorkBuddy.Example"})");
    // Account fields keep their order and values, including the null enterpriseId and padded
    // nickname; only the list-only pluginEnabled and credits from the matching " personal " entry
    // are appended.
    EXPECT_EQ(authorization.account.dump(),
              R"({"uid":"u-1","nickname":" Nick ","type":"Personal","enterpriseId":null,"editionType":"pro",)"
              R"("pluginEnabled":true,"credits":5})");
    EXPECT_EQ(authorization.accounts.dump(),
              R"([{"uid":"u-1","type":" personal ","pluginEnabled":true,"credits":5,"enterpriseId":"e9"}])");
    EXPECT_EQ(authorization.allAccounts.size(), 3u);
    EXPECT_EQ(authorization.allAccounts[2].dump(), R"({"uid":"u-2","pluginEnabled":"true"})");

    // The session document normalises auth: domain lowercased and tokenType defaulted to Bearer,
    // while authorization.auth stays as received.
    EXPECT_EQ(authorization.sessionDocument().dump(),
              R"({"account":)" + authorization.account.dump() +
                  R"(,"auth":{"accessToken":"tok-SECRET-42",)"
                  R"("refreshToken":"r","domain":"www.workbuddy.example","tokenType":"Bearer"},"accounts":)" +
                  authorization.accounts.dump() + R"(,"allAccounts":)" + authorization.allAccounts.dump() + "}");

    // The snapshot holds only "primary", with version 1 and an integer savedAt as its last key.
    const Json snapshot = authorization.accountSnapshotDocument();
    ASSERT_EQ(snapshot.size(), 1u);
    const Json &primary = snapshot.at("primary");
    EXPECT_EQ(primary.at("uid"), "u-1");
    EXPECT_EQ(primary.at("version"), 1);
    EXPECT_TRUE(primary.at("savedAt").is_number_integer());
    EXPECT_EQ(std::prev(primary.end()).key(), "savedAt");
}

TEST_F(OAuthServiceTest, AcceptsStateAtTheTopLevel)
{
    // State may sit at the top level, and the link may come as snake_case auth_url inside data.
    standIn.answer(statePath, 200, json({{"state", "top"}, {"data", {{"auth_url", pageUrl.toStdString()}}}}));
    authorize();
    EXPECT_EQ(standIn.requestsTo(tokenPath).first().query.queryItemValue(QStringLiteral("state")),
              QStringLiteral("top"));
}

// Missing state, a link outside data or a blank state count as incomplete data; a non-https,
// hostless or unparsable link is invalid; a JSON array or HTML is a JSON error.
TEST_F(OAuthServiceTest, BadStartAnswersStopBeforeTheBrowser)
{
    const QList<std::pair<QByteArray, QString>> cases = {
        {R"({"data":{"authUrl":"https://a.example/"}})",
         QStringLiteral("Bad state: WorkBuddy 授权服务返回的数据不完整。")},
        {R"({"data":{"state":"s"},"auth_url":"https://a.example/"})",
         QStringLiteral("Bad state: WorkBuddy 授权服务返回的数据不完整。")},
        {R"({"data":{"state":"  ","authUrl":"https://a.example/"}})",
         QStringLiteral("Bad state: WorkBuddy 授权服务返回的数据不完整。")},
        {R"({"data":{"state":"s","authUrl":"http://a.example/"}})",
         QStringLiteral("Bad state: WorkBuddy 授权链接无效。")},
        {R"({"data":{"state":"s","authUrl":"https:///nohost"}})",
         QStringLiteral("Bad state: WorkBuddy 授权链接无效。")},
        {R"({"data":{"state":"s","authUrl":"not a url"}})", QStringLiteral("Bad state: WorkBuddy 授权链接无效。")},
        {R"([{"state":"s"}])", QStringLiteral("FormatException: WorkBuddy 授权服务返回了无效 JSON。")},
        {"<html>", QStringLiteral("FormatException: WorkBuddy 授权服务返回了无效 JSON。")},
    };
    for (const auto &[body, text] : cases) {
        SCOPED_TRACE(body.toStdString());
        standIn.answer(statePath, 200, body);
        EXPECT_EQ(anyFailure(), text);
    }
    // None of these reaches the browser or starts polling.
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(standIn.requestsTo(tokenPath).isEmpty());
}

TEST_F(OAuthServiceTest, AcceptsAnHttpsPageInAnyLetterCase)
{
    standIn.answer(statePath, 200, R"({"data":{"state":"s","authUrl":"HTTPS://a.example/x"}})");
    authorize();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().host(), QStringLiteral("a.example"));
}

TEST_F(OAuthServiceTest, FailureStatusesEndTheAuthorization)
{
    // A 404 keeps polling, but a 500 ends it at the second request, and its text carries the full
    // token URI with the state query.
    standIn.script(tokenPath, {{404, ""}, {500, "{}"}});
    const QString text = failure<HttpError>();
    EXPECT_EQ(standIn.requestsTo(tokenPath).size(), 2);
    EXPECT_TRUE(text.startsWith(QStringLiteral("HttpException: WorkBuddy 授权请求失败 (500), uri = ") +
                                standIn.baseUrl().toString() + tokenPath + QStringLiteral("?state=")))
        << text.toStdString();
    EXPECT_TRUE(standIn.requestsTo(accountPath).isEmpty());

    // Each iteration fails one of the other calls; the token answer here uses the top-level
    // "token" key.
    for (const auto &[path, status] :
         {std::pair{statePath, 503}, std::pair{accountPath, 401}, std::pair{listPath, 403}}) {
        standIn.script(tokenPath, {{200, json({{"token", token.toStdString()}})}});
        standIn.answer(path, status, "{}");
        EXPECT_TRUE(failure<HttpError>().startsWith(
            QStringLiteral("HttpException: WorkBuddy 授权请求失败 (%1), uri = ").arg(status)));
        // Restores the path with a body that also serves as a valid state, account or list answer,
        // so the next iteration's earlier calls still pass.
        standIn.answer(path, 200,
                       R"({"data":{"state":"s","authUrl":"https://a.example/","uid":"u-1","accounts":[{}]}})");
    }
}

TEST_F(OAuthServiceTest, NoTokenBeforeTheLimitTimesOut)
{
    standIn.answer(tokenPath, 404, "");
    // Every poll gets 404; with a 300ms limit and a 10ms interval at least two polls fit before
    // the timeout, whose text shows the limit as h:mm:ss.micro.
    EXPECT_EQ(failure<TimeoutError>(300ms),
              QStringLiteral("TimeoutException after 0:00:00.300000: WorkBuddy 浏览器授权超时。"));
    EXPECT_GE(standIn.requestsTo(tokenPath).size(), 2);
    EXPECT_TRUE(standIn.requestsTo(accountPath).isEmpty());
}

TEST_F(OAuthServiceTest, AFailingBrowserStopsBeforePolling)
{
    failOpen = true;
    // The opener's own StateError passes through unchanged, and no token poll is made.
    EXPECT_EQ(failure<StateError>(), QStringLiteral("Bad state: 无法打开 WorkBuddy 浏览器授权页面。"));
    EXPECT_TRUE(standIn.requestsTo(tokenPath).isEmpty());
}

TEST_F(OAuthServiceTest, BadAccountAnswers)
{
    // A numeric uid is not replaced by userId, and a blank uid or a non-object account is rejected
    // the same way.
    const QList<std::pair<QByteArray, QString>> cases = {
        {R"({"data":{"account":{"uid":7,"userId":"u-7"}}})",
         QStringLiteral("Bad state: WorkBuddy 授权账号信息不完整。")},
        {R"({"data":{"account":{"uid":" "}}})", QStringLiteral("Bad state: WorkBuddy 授权账号信息不完整。")},
        {R"({"data":{"account":"u-1"}})", QStringLiteral("Bad state: WorkBuddy 授权账号信息不完整。")},
    };
    for (const auto &[body, text] : cases) {
        SCOPED_TRACE(body.toStdString());
        standIn.answer(accountPath, 200, body);
        EXPECT_EQ(failure<StateError>(), text);
    }
    // An account failure stops before the list call.
    EXPECT_TRUE(standIn.requestsTo(listPath).isEmpty());

    // An incomplete UTF-8 sequence in the body yields a FormatError rather than a StateError.
    standIn.answer(accountPath, 200, "{\"data\":{\"uid\":\"\xE2\x82\"}}");
    EXPECT_TRUE(failure<FormatError>().startsWith(QStringLiteral("FormatException: ")));
}

TEST_F(OAuthServiceTest, ListsWithoutAccountObjectsFail)
{
    // An empty array, an object in place of the array, entries that are not objects, or no list at
    // all all raise the same error.
    for (const QByteArray &body : {QByteArray(R"({"data":{"accounts":[]}})"), QByteArray(R"({"accounts":{}})"),
                                   QByteArray(R"({"data":{"accounts":["u-1",1,null]}})"), QByteArray("{}")}) {
        SCOPED_TRACE(body.toStdString());
        standIn.answer(listPath, 200, body);
        EXPECT_EQ(failure<StateError>(), QStringLiteral("Bad state: WorkBuddy 授权服务没有返回账号列表。"));
    }
}

TEST_F(OAuthServiceTest, UserIdOnlyGivesTheUidButAnEmptyMergedUid)
{
    // Account under "user" with only userId: the uid comes from userId, and an empty nickname
    // means no nickname even though a name is present.
    standIn.answer(accountPath, 200, R"({"user":{"userId":"u-7","nickname":"","name":"Hidden"}})");
    standIn.answer(listPath, 200, R"({"accounts":[{"uid":"u-1"},{"name":"no uid"}]})");
    const WorkBuddyAuthorization authorization = authorize();
    EXPECT_EQ(authorization.uid, QStringLiteral("u-7"));
    // The merged account takes the uid-less list entry, so its uid is empty and its name comes
    // from that entry.
    EXPECT_EQ(authorization.account.at("uid"), "");
    EXPECT_EQ(authorization.account.at("name"), "no uid");
    EXPECT_FALSE(authorization.nickname.has_value());
    EXPECT_TRUE(authorization.accounts.empty());
}

TEST_F(OAuthServiceTest, DomainAndTokenTypeInTheDocument)
{
    // header is the expected x-domain on the list call, or nullopt when none may be sent.
    struct Case {
        Json auth;
        std::optional<QByteArray> header;
        const char *documentDomain;
        const char *tokenType;
    };
    // Cases: no domain sends no header and the document uses the default; a padded domain is
    // trimmed; a URL domain is reduced to its lowercased host and a null tokenType becomes Bearer;
    // a blank domain counts as absent.
    const QList<Case> cases = {
        {{{"token", token.toStdString()}}, std::nullopt, "www.workbuddy.example", "Bearer"},
        {{{"token", token.toStdString()}, {"domain", " corp.example "}, {"tokenType", "MAC"}},
         "corp.example",
         "corp.example",
         "MAC"},
        {{{"token", token.toStdString()}, {"domain", "https://WWW.WORKBUDDY.EXAMPLE/p"}, {"tokenType", nullptr}},
         "www.workbuddy.example",
         "www.workbuddy.example",
         "Bearer"},
        {{{"token", token.toStdString()}, {"domain", "  "}}, std::nullopt, "www.workbuddy.example", "Bearer"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.auth.dump());
        standIn.answer(tokenPath, 200, json(c.auth));
        // Requests accumulate across iterations, so this iteration's list call is found by index.
        const int before = int(standIn.requestsTo(listPath).size());
        const Json document = authorize().sessionDocument();
        EXPECT_EQ(standIn.requestsTo(listPath).at(before).header("x-domain"), c.header);
        EXPECT_EQ(document.at("auth").at("domain"), c.documentDomain);
        EXPECT_EQ(document.at("auth").at("tokenType"), c.tokenType);
        EXPECT_EQ(document.at("auth").at("accessToken"), token.toStdString());
    }
}

TEST(OAuthConnection, ARefusedConnectionPassesThroughUnchanged)
{
    QUrl closed;
    {
        WebStandIn gone;
        closed = gone.baseUrl();
    }
    WorkBuddyOAuthService service(closed, openNothing, 10ms, 60s);
    const NetworkError error = failureOf<NetworkError>(service.authorize());
    EXPECT_TRUE(error.text().startsWith(QStringLiteral("SocketException: "))) << error.text().toStdString();
    // The NetworkError keeps the URL of the failing state call.
    EXPECT_EQ(error.url().path(), statePath);
}

TEST(OAuthMerge, PrefersTheEntryOfTheSameType)
{
    const Json account = Json::parse(R"({"uid":"u","type":" Team ","enterpriseId":"mine","a":1})");
    const Json list =
        Json::parse(R"([{"uid":"u","type":"personal","b":1},{"uid":"u","type":"TEAM","enterpriseId":"x","b":2}])");
    // The list entry whose type matches case- and space-insensitively supplies missing fields
    // (b:2), while the account's own values, such as enterpriseId, win.
    EXPECT_EQ(WorkBuddyOAuthService::mergeAccount(account, list).dump(),
              R"({"uid":"u","type":" Team ","enterpriseId":"mine","a":1,"b":2})");

    const Json untyped = Json::parse(R"({"uid":"u"})");
    // With no type, or a type no entry has, the first entry with the same uid is used.
    EXPECT_EQ(WorkBuddyOAuthService::mergeAccount(untyped, list).at("type"), "personal");
    const Json unknownType = Json::parse(R"({"uid":"u","type":"other"})");
    EXPECT_EQ(WorkBuddyOAuthService::mergeAccount(unknownType, list).at("b"), 1);
    // No entry with the same uid leaves the account unchanged.
    EXPECT_EQ(WorkBuddyOAuthService::mergeAccount(Json::parse(R"({"uid":"v"})"), list).dump(), R"({"uid":"v"})");
}

#if !TAVROLIN_PLATFORM_MACOS
// The desktop opener runs xdg-open without a shell; a stand-in on PATH records its argument.
TEST(OAuthDesktopOpener, RunsTheOpenerAndReportsItsFailure)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("args"));
    const QString opener = dir.filePath(QStringLiteral("xdg-open"));
    QFile script(opener);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + log.toUtf8() + "'\nexit \"$OPENER_EXIT\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QByteArray previousPath = qgetenv("PATH");
    // Prepends the temporary directory so this script shadows any real xdg-open.
    qputenv("PATH", dir.path().toUtf8() + ":" + previousPath);
    qputenv("OPENER_EXIT", "0");
    const QUrl url(QStringLiteral("https://login.workbuddy.example/a?b=c d&e=$(x)"));
    runTask(WorkBuddyOAuthService::openWithDesktop(url));
    QFile recorded(log);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    // The space and $(x) arrive as one literal encoded argument, so no shell expanded them.
    EXPECT_EQ(recorded.readAll(), "1|" + url.toEncoded());

    qputenv("OPENER_EXIT", "3");
    // A nonzero exit from the opener becomes the StateError for a failed browser open.
    EXPECT_EQ(failureOf<StateError>(WorkBuddyOAuthService::openWithDesktop(url)).text(),
              QStringLiteral("Bad state: 无法打开 WorkBuddy 浏览器授权页面。"));
    // Restores the environment so later tests see the original PATH.
    qputenv("PATH", previousPath);
    qunsetenv("OPENER_EXIT");
}
#endif

TEST(WebErrors, TextForms)
{
    EXPECT_EQ(TimeoutError(QStringLiteral("m"), 300s).text(),
              QStringLiteral("TimeoutException after 0:05:00.000000: m"));
    // 3723004ms is 1h 2m 3.004s, shown as 1:02:03.004000.
    EXPECT_EQ(TimeoutError(QStringLiteral("m"), 3723004ms).text(),
              QStringLiteral("TimeoutException after 1:02:03.004000: m"));
    EXPECT_EQ(HttpError(QStringLiteral("m"), QUrl(QStringLiteral("https://h.example/p?q=1"))).text(),
              QStringLiteral("HttpException: m, uri = https://h.example/p?q=1"));
    // A NetworkError with an empty URL has no uri suffix.
    EXPECT_EQ(NetworkError(QStringLiteral("Connection refused"), QUrl()).text(),
              QStringLiteral("SocketException: Connection refused"));
}

} // namespace
