/*
 * Drives WorkBuddyCreditsService against WebStandIn, a local server that records every request and
 * replies as told by answer() or a scripted Reply list. fetch yields a QCoro::Task: runTask drives
 * it to a value, and failureOf drives it to the thrown exception of the named type. The tests
 * cover the request's shape, credential checks, how status and body map to error kinds, timeouts,
 * refused and untrusted TLS connections, and concurrent queries through HttpClientPool. The static
 * parse and editionType rules are checked on their own. They sum package capacities and choose an
 * edition.
 */
#include "services/web/workbuddy_credits_service.h"
#include "run_task.h"
#include "support/web_stand_in.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <deque>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Kind = WorkBuddyCreditsErrorKind;

namespace {

// Tests check that this token reaches only the authorization header and never appears in error
// text.
const QByteArray token = "tok-SECRET-123";

// extra is pasted right after the packages value, so it must start with a comma to stay valid
// JSON. For example, summary("[]") gives {"code":0,"data":{"Packages":[]}}.
QByteArray summary(const QByteArray &packages, const QByteArray &extra = {})
{
    return R"({"code":0,"data":{"Packages":)" + packages + extra + "}}";
}

class CreditsServiceTest : public ::testing::Test {
protected:
    WebStandIn standIn;
    WorkBuddyCreditsService service{standIn.baseUrl(), 5s};
};

TEST_F(CreditsServiceTest, SendsTheQueryAsDocumented)
{
    standIn.answer(summaryPath, 200, summary(R"([{"CycleRemainCapacity": 12.5}])"));

    // Token, uid and domain are padded with blanks and a newline. The headers checked below show
    // that fetch trims each one.
    const WorkBuddyCredits credits =
        runTask(service.fetch(QStringLiteral("  ") + QString::fromUtf8(token) + QStringLiteral(" \n"),
                              QStringLiteral(" u-1 "), QStringLiteral("  corp.example ")));

    // The reply has no paid flag and no package code, so the edition is "free".
    EXPECT_EQ(credits, (WorkBuddyCredits{12.5, QStringLiteral("free")}));
    ASSERT_EQ(standIn.requests().size(), 1);
    const WebStandIn::Request &request = standIn.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, summaryPath);
    EXPECT_TRUE(request.query.isEmpty());
    EXPECT_EQ(request.body, "{}");
    EXPECT_EQ(request.header("accept"), "application/json");
    EXPECT_EQ(request.header("content-type"), "application/json");
    EXPECT_EQ(request.header("authorization"), "Bearer " + token);
    EXPECT_EQ(request.header("x-user-id"), "u-1");
    EXPECT_EQ(request.header("x-domain"), "corp.example");

    QList<QByteArray> ours;
    for (const QByteArray &name : request.headerNames()) {
        if (name == "accept" || name == "content-type" || name == "authorization" || name == "x-user-id" ||
            name == "x-domain") {
            ours.append(name);
        }
    }
    EXPECT_EQ(ours, (QList<QByteArray>{"accept", "content-type", "authorization", "x-user-id", "x-domain"}));
}

TEST_F(CreditsServiceTest, SendsNoDomainWhenNoneOrBlank)
{
    standIn.answer(summaryPath, 200, summary("[]"));
    // A missing domain and a blank one both leave the x-domain header out.
    runTask(service.fetch(QString::fromUtf8(token), QStringLiteral("u-1"), std::nullopt));
    runTask(service.fetch(QString::fromUtf8(token), QStringLiteral("u-1"), QStringLiteral("   ")));

    ASSERT_EQ(standIn.requests().size(), 2);
    for (const WebStandIn::Request &request : standIn.requests()) {
        EXPECT_FALSE(request.header("x-domain").has_value());
    }
}

TEST_F(CreditsServiceTest, BlankCredentialsFailWithoutARequest)
{
    // Each pair blanks one credential with whitespace only. Either case must fail before any
    // network use.
    for (const auto &[accessToken, uid] : {std::pair{QStringLiteral(" "), QStringLiteral("u-1")},
                                           std::pair{QString::fromUtf8(token), QStringLiteral("\t")}}) {
        const auto error = failureOf<WorkBuddyCreditsException>(service.fetch(accessToken, uid, std::nullopt));
        EXPECT_EQ(error.kind(), Kind::request);
        EXPECT_EQ(
            error.text(),
            QStringLiteral("WorkBuddyCreditsException(WorkBuddyCreditsErrorKind.request): 积分查询缺少账号凭据。"));
    }
    EXPECT_TRUE(standIn.requests().isEmpty());
}

struct FailureCase {
    const char *name;
    int status;
    QByteArray body;
    Kind kind;
    QString message;
};

TEST_F(CreditsServiceTest, BadAnswersEndInTheirErrors)
{
    // Status is checked before the body: 403 and 500 with valid JSON still fail by status. Among
    // the 200 replies, an unparsable or non-object body is invalid data. An object without an
    // array at data.Packages means no quota, including Packages at the top level or given as a
    // string.
    const QList<FailureCase> cases = {
        {"401", 401, "", Kind::unauthorized, QStringLiteral("WorkBuddy 账号授权已失效。")},
        {"403 with JSON", 403, summary("[]"), Kind::unauthorized, QStringLiteral("WorkBuddy 账号授权已失效。")},
        {"500", 500, summary("[]"), Kind::request, QStringLiteral("积分请求失败 (500)。")},
        {"404", 404, "", Kind::request, QStringLiteral("积分请求失败 (404)。")},
        {"not JSON", 200, "<html>", Kind::protocol, QStringLiteral("积分服务返回了无效数据。")},
        {"empty", 200, "", Kind::protocol, QStringLiteral("积分服务返回了无效数据。")},
        {"array", 200, "[1,2]", Kind::protocol, QStringLiteral("积分服务返回了无效数据。")},
        {"no packages", 200, R"({"data":{"IsPaidUser":true}})", Kind::protocol,
         QStringLiteral("积分服务返回中没有账号额度。")},
        {"packages at top level", 200, R"({"Packages":[]})", Kind::protocol,
         QStringLiteral("积分服务返回中没有账号额度。")},
        {"packages as text", 200, summary(R"("[]")"), Kind::protocol, QStringLiteral("积分服务返回中没有账号额度。")},
    };
    for (const FailureCase &failure : cases) {
        SCOPED_TRACE(failure.name);
        // Each row sets the reply just before its own fetch.
        standIn.answer(summaryPath, failure.status, failure.body);
        const auto error = failureOf<WorkBuddyCreditsException>(
            service.fetch(QString::fromUtf8(token), QStringLiteral("u-1"), std::nullopt));
        EXPECT_EQ(error.kind(), failure.kind);
        EXPECT_EQ(error.message(), failure.message);
        // No error text may leak the token.
        EXPECT_FALSE(error.text().contains(QString::fromUtf8(token)));
    }
}

TEST_F(CreditsServiceTest, InvalidUtf8PassesThroughUnchanged)
{
    // The body holds a byte pair that is not valid UTF-8 inside an otherwise valid summary.
    standIn.answer(summaryPath, 200, "{\"data\":{\"Packages\":[],\"x\":\"\xC3\x28\"}}");
    const auto error =
        failureOf<FormatError>(service.fetch(QString::fromUtf8(token), QStringLiteral("u-1"), std::nullopt));
    // The decoding failure surfaces as FormatError, not as a credits exception.
    EXPECT_TRUE(error.text().startsWith(QStringLiteral("FormatException: ")));
}

TEST_F(CreditsServiceTest, AServerThatNeverAnswersTimesOut)
{
    WorkBuddyCreditsService impatient(standIn.baseUrl(), 300ms);
    // The scripted reply is held back and never sent, so the 300 ms limit must end the fetch.
    standIn.script(summaryPath, {WebStandIn::Reply{200, summary("[]"), 0ms, true}});
    const auto error = failureOf<WorkBuddyCreditsException>(
        impatient.fetch(QString::fromUtf8(token), QStringLiteral("u-1"), std::nullopt));
    EXPECT_EQ(error.kind(), Kind::timeout);
    EXPECT_EQ(error.text(),
              QStringLiteral("WorkBuddyCreditsException(WorkBuddyCreditsErrorKind.timeout): 积分请求超时。"));
}

TEST_F(CreditsServiceTest, ASlowAnswerWithinTheLimitSucceeds)
{
    // This local service shadows the fixture's one to allow 2 s. The 200 ms delay stays well
    // inside it.
    WorkBuddyCreditsService service(standIn.baseUrl(), 2s);
    // With no CycleRemainCapacity member, the amount comes from CapacityRemain.
    standIn.script(summaryPath, {WebStandIn::Reply{200, summary(R"([{"CapacityRemain": 3}])"), 200ms}});
    EXPECT_EQ(runTask(service.fetch(QString::fromUtf8(token), QStringLiteral("u-1"), std::nullopt)).remaining, 3.0);
}

TEST(CreditsServiceConnection, ARefusedConnectionIsARequestFailure)
{
    QUrl closed;
    {
        WebStandIn gone;
        closed = gone.baseUrl();
    }
    WorkBuddyCreditsService service(closed, 5s);
    const auto error = failureOf<WorkBuddyCreditsException>(
        service.fetch(QString::fromUtf8(token), QStringLiteral("u-1"), std::nullopt));
    EXPECT_EQ(error.kind(), Kind::request);
    EXPECT_TRUE(error.message().startsWith(QStringLiteral("积分请求失败: "))) << error.text().toStdString();
    // The message must add the network's own reason after the fixed prefix.
    EXPECT_GT(error.message().size(), QStringLiteral("积分请求失败: ").size());
}

TEST(HttpClientPool, AddsAClientOnlyWhenEveryClientIsBusy)
{
    HttpClientPool pool;
    std::deque<HttpClientPool::Lease> leases;
    // The first requestsPerClient leases fill one client, and one more lease forces a second
    // client.
    for (int i = 0; i < HttpClientPool::requestsPerClient; ++i) {
        leases.push_back(pool.acquire());
    }
    EXPECT_EQ(pool.size(), 1u);
    leases.push_back(pool.acquire());
    EXPECT_EQ(pool.size(), 2u);
    EXPECT_NE(leases.front().client(), leases.back().client());

    // Popping destroys the oldest lease and frees a slot on the first client. The next acquire
    // reuses that client, and the pool stays at two.
    leases.pop_front();
    const HttpClientPool::Lease reused = pool.acquire();
    EXPECT_EQ(reused.client(), leases.front().client());
    EXPECT_EQ(pool.size(), 2u);
}

TEST_F(CreditsServiceTest, QueriesStartedTogetherAreAnsweredTogether)
{
    // Every answer waits until all queries have arrived, so this ends only when none was queued.
    constexpr int accounts = 20;
    // An empty held reply: nothing is answered until releaseSilent at the end.
    standIn.script(summaryPath, {WebStandIn::Reply{200, {}, 0ms, true}});
    std::vector<QCoro::Task<WorkBuddyCredits>> fetches;
    for (int i = 0; i < accounts; ++i) {
        fetches.push_back(service.fetch(QString::fromUtf8(token), QStringLiteral("u-%1").arg(i), std::nullopt));
    }
    QElapsedTimer waited;
    waited.start();
    // This spins the event loop for up to 20 s. If the service queued some queries behind others,
    // fewer than 20 would arrive, and the count check below would fail.
    while (standIn.requests().size() < accounts && waited.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    EXPECT_EQ(standIn.requests().size(), accounts);
    standIn.answer(summaryPath, 200, summary(R"([{"CapacityRemain": 1}])"));
    // answer() covers later requests, while releaseSilent sends the held replies to the 20 waiting
    // requests.
    standIn.releaseSilent(200, summary(R"([{"CapacityRemain": 1}])"));
    for (QCoro::Task<WorkBuddyCredits> &fetch : fetches) {
        EXPECT_EQ(runTask(std::move(fetch)).remaining, 1.0);
    }
}

TEST(CreditsParse, SumsPackagesFromTheirFirstNumericMember)
{
    // Each object package adds its first usable number. 120 counts as is, and " 30.5 " parses
    // despite the blanks. "lots" and null fall through to CapacityRemain, giving 10 and 7. A
    // boolean is skipped, so "1e1" gives 10, and 0.25 comes from CapacityRemainPrecise. Unknown
    // keys and non-object entries add nothing, so the total is 177.75.
    const Json response = Json::parse(R"({"data":{"Packages":[
        {"CycleRemainCapacity": 120},
        {"CycleRemainCapacity": " 30.5 "},
        {"CycleRemainCapacity": "lots", "CapacityRemain": 10},
        {"CycleRemainCapacity": null, "CapacityRemain": 7},
        {"cycleRemainCapacity": true, "CycleCapacityRemainPrecise": "1e1"},
        {"CapacityRemainPrecise": 0.25},
        {"Other": 99},
        5, "x", null
    ]}})");
    EXPECT_DOUBLE_EQ(WorkBuddyCreditsService::parse(response).remaining, 120 + 30.5 + 10 + 7 + 10 + 0.25);
}

TEST(CreditsParse, ReadsWhereTheSummaryLives)
{
    // The summary may also sit under data.data, with the key spelled "packages".
    EXPECT_EQ(WorkBuddyCreditsService::parse(Json::parse(R"({"data":{"data":{"packages":[{"CapacityRemain":4}]}}})")),
              (WorkBuddyCredits{4.0, QStringLiteral("free")}));
    // A null Packages falls through to the lowercase key, whose empty array sums to 0.
    EXPECT_EQ(WorkBuddyCreditsService::parse(Json::parse(R"({"data":{"Packages":null,"packages":[]}})")).remaining,
              0.0);
    EXPECT_EQ(WorkBuddyCreditsService::parse(Json::parse(R"({"data":{"Packages":[],"IsPaidUser":true}})")).editionType,
              QStringLiteral("pro"));
}

TEST(CreditsParse, EditionFromCodeThenPaidFlag)
{
    // A known package code decides first, even over IsPaidUser false. Matching is case-sensitive,
    // so the lowercased code gives "free". A null code falls through to the lowercase key. An
    // unknown or non-string code defers to the paid flag, which must be a JSON true: "true" and 1
    // both give "free".
    const QList<std::pair<const char *, const char *>> cases = {
        {R"({"SubscriptionPackageCode":"TCACA_code_023_4xbGhMrE6q"})", "youth"},
        {R"({"subscriptionPackageCode":"TCACA_code_026_BaESVICNoi"})", "advanced"},
        {R"({"SubscriptionPackageCode":"TCACA_code_027_0FCGVA6vSa","IsPaidUser":false})", "flagship"},
        {R"({"SubscriptionPackageCode":null,"subscriptionPackageCode":"TCACA_code_023_4xbGhMrE6q"})", "youth"},
        {R"({"SubscriptionPackageCode":"tcaca_code_023_4xbghmre6q"})", "free"},
        {R"({"SubscriptionPackageCode":"other","isPaidUser":true})", "pro"},
        {R"({"SubscriptionPackageCode":42,"IsPaidUser":true})", "pro"},
        {R"({"IsPaidUser":"true"})", "free"},
        {R"({"isPaidUser":1})", "free"},
        {R"({})", "free"},
    };
    for (const auto &[summaryJson, edition] : cases) {
        EXPECT_EQ(WorkBuddyCreditsService::editionType(Json::parse(summaryJson)), QString::fromUtf8(edition))
            << summaryJson;
    }
}

TEST(CreditsException, TextFormsOfEveryKind)
{
    EXPECT_EQ(toString(Kind::unauthorized), QStringLiteral("WorkBuddyCreditsErrorKind.unauthorized"));
    EXPECT_EQ(toString(Kind::timeout), QStringLiteral("WorkBuddyCreditsErrorKind.timeout"));
    EXPECT_EQ(toString(Kind::protocol), QStringLiteral("WorkBuddyCreditsErrorKind.protocol"));
    EXPECT_EQ(toString(Kind::request), QStringLiteral("WorkBuddyCreditsErrorKind.request"));
    // Exception text is the class name, the kind's text in parentheses, a colon and the message.
    EXPECT_EQ(WorkBuddyCreditsException(Kind::protocol, QStringLiteral("m")).text(),
              QStringLiteral("WorkBuddyCreditsException(WorkBuddyCreditsErrorKind.protocol): m"));
}

class CreditsOverTls : public ::testing::Test {
protected:
    QTemporaryDir dir;
    WebStandIn::Tls tls = WebStandIn::makeTls(dir.path());
    WebStandIn standIn{tls.server};
};

TEST_F(CreditsOverTls, WorksWhenTheCertificateIsTrusted)
{
    standIn.answer(summaryPath, 200, summary(R"([{"CapacityRemain": 8}])"));
    QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
    trusting.addCaCertificate(tls.certificate);
    WorkBuddyCreditsService service(standIn.baseUrl(), 10s, trusting);

    EXPECT_EQ(runTask(service.fetch(QString::fromUtf8(token), QStringLiteral("u-1"), std::nullopt)).remaining, 8.0);
    ASSERT_EQ(standIn.requests().size(), 1);
    EXPECT_EQ(standIn.requests().first().header("authorization"), "Bearer " + token);
}

TEST_F(CreditsOverTls, RejectsACertificateItDoesNotTrust)
{
    standIn.answer(summaryPath, 200, summary(R"([{"CapacityRemain": 8}])"));
    WorkBuddyCreditsService service(standIn.baseUrl(), 10s);

    const auto error = failureOf<WorkBuddyCreditsException>(
        service.fetch(QString::fromUtf8(token), QStringLiteral("u-1"), std::nullopt));
    EXPECT_EQ(error.kind(), Kind::request);
    EXPECT_TRUE(error.message().startsWith(QStringLiteral("积分请求失败: ")));
    EXPECT_TRUE(standIn.requests().isEmpty());
}

} // namespace
