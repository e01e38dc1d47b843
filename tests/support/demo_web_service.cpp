#include "demo_web_service.h"

#include <QUrlQuery>
#include <QUuid>

#include <algorithm>
#include <array>

namespace {

using Json = nlohmann::ordered_json;

struct Newcomer {
    const char *nickname;
    const char *editionType;
    double credits;
};

// Who signs in on the demo's page, in turn.
constexpr std::array newcomers = {
    Newcomer{"周予安", "flagship", 2400},
    Newcomer{"陈书宁", "advanced", 760.5},
    Newcomer{"许知远", "youth", 318},
};

QByteArray body(const Json &value)
{
    return QByteArray::fromStdString(value.dump());
}

WebStandIn::Reply refused()
{
    return {401, R"({"message":"unauthorized"})"};
}

WebStandIn::Reply html(int status, const QString &title, const QString &content)
{
    const QString page =
        QStringLiteral("<!doctype html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>%1</title>"
                       "<style>body{font-family:sans-serif;display:flex;justify-content:center;margin-top:18vh}"
                       "main{max-width:26em;text-align:center}button{font-size:1.1em;padding:.5em 2.5em}</style>"
                       "</head><body><main><h1>%1</h1>%2</main></body></html>")
            .arg(title.toHtmlEscaped(), content);
    WebStandIn::Reply reply{status, page.toUtf8()};
    reply.contentType = "text/html; charset=utf-8";
    return reply;
}

Json recordOf(const DemoAccount &account)
{
    return {{"uid", account.uid.toStdString()},
            {"nickname", account.nickname.toStdString()},
            {"type", account.type.toStdString()},
            {"editionType", account.editionType.toStdString()}};
}

// The service's answer for an edition: the package code of the three packages, else whether
// the account pays.
Json summaryOf(const DemoAccount &account)
{
    static const QHash<QString, const char *> packageCodes = {
        {QStringLiteral("youth"), "TCACA_code_023_4xbGhMrE6q"},
        {QStringLiteral("advanced"), "TCACA_code_026_BaESVICNoi"},
        {QStringLiteral("flagship"), "TCACA_code_027_0FCGVA6vSa"},
    };
    const Json package = {{"CycleRemainCapacity", account.credits}};
    return {{"Packages", Json::array({package})},
            {"SubscriptionPackageCode", packageCodes.value(account.editionType, "")},
            {"IsPaidUser", account.editionType != QStringLiteral("free")}};
}

QString stateOf(const QUrlQuery &query)
{
    return query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
}

} // namespace

DemoWebService::DemoWebService()
{
    m_server.handle(statePath, [this](const Request &) { return start(); });
    m_server.handle(pagePath, [this](const Request &request) { return page(request); });
    m_server.handle(approvePath, [this](const Request &request) { return approve(request); });
    m_server.handle(tokenPath, [this](const Request &request) { return token(request); });
    m_server.handle(accountPath, [this](const Request &request) { return account(request); });
    m_server.handle(listPath, [this](const Request &request) { return accountList(request); });
    m_server.handle(summaryPath, [this](const Request &request) { return credits(request); });
}

void DemoWebService::spend()
{
    ++m_spent;
    for (qsizetype i = 0; i < m_accounts.size(); ++i) {
        // Half a credit to three, different for each account and each time.
        const double used = 0.5 * double(1 + (m_spent + i) % 6);
        m_accounts[i].credits = std::max(0.0, m_accounts[i].credits - used);
    }
}

WebStandIn::Reply DemoWebService::start()
{
    const QString state = QStringLiteral("demo-state-%1").arg(m_authorizations.size() + 1);
    m_authorizations.insert(state, Authorization{});
    QUrl page = baseUrl();
    page.setScheme(QStringLiteral("https"));
    page.setPath(pagePath);
    page.setQuery(QUrlQuery{{QStringLiteral("state"), state}});
    return {200, body({{"data", {{"state", state.toStdString()}, {"authUrl", page.toString().toStdString()}}}})};
}

WebStandIn::Reply DemoWebService::page(const Request &request)
{
    const QString state = stateOf(request.query);
    const auto found = m_authorizations.find(state);
    if (found == m_authorizations.end()) {
        return html(404, QStringLiteral("授权请求不存在"), QStringLiteral("<p>请回到 Tavrolin 重新添加账号。</p>"));
    }
    found->pageSeen = true;
    if (!found->uid.isEmpty()) {
        return html(200, QStringLiteral("已授权"), QStringLiteral("<p>可以关闭此页面，回到 Tavrolin。</p>"));
    }
    return html(200, QStringLiteral("授权 Tavrolin 使用演示账号"),
                QStringLiteral("<p>这是演示用的 WorkBuddy 授权页面，不会登录任何真实账号。</p>"
                               "<form method=\"post\" action=\"%1\"><input type=\"hidden\" name=\"state\" value=\"%2\">"
                               "<button type=\"submit\">授权</button></form>")
                    .arg(approvePath, state.toHtmlEscaped()));
}

WebStandIn::Reply DemoWebService::approve(const Request &request)
{
    const auto found = m_authorizations.find(stateOf(QUrlQuery(QString::fromUtf8(request.body))));
    if (request.method != "POST" || found == m_authorizations.end()) {
        return html(400, QStringLiteral("无法授权"), QStringLiteral("<p>请回到 Tavrolin 重新添加账号。</p>"));
    }
    if (found->uid.isEmpty()) {
        approveNow(*found);
    }
    return html(200, QStringLiteral("已授权"), QStringLiteral("<p>可以关闭此页面，回到 Tavrolin。</p>"));
}

WebStandIn::Reply DemoWebService::token(const Request &request)
{
    const auto found = m_authorizations.find(stateOf(request.query));
    if (found == m_authorizations.end()) {
        return {400, R"({"message":"unknown state"})"};
    }
    ++found->polls;
    if (found->uid.isEmpty() && !found->pageSeen && found->polls > pollsWithoutBrowser) {
        approveNow(*found);
    }
    if (found->uid.isEmpty()) {
        return {404, R"({"message":"authorization pending"})"};
    }
    return {200, body({{"data",
                        {{"accessToken", DemoAccounts::tokenOf(found->uid).toStdString()}, {"tokenType", "Bearer"}}}})};
}

WebStandIn::Reply DemoWebService::account(const Request &request) const
{
    const DemoAccount *account = bearerOf(request);
    const auto found = m_authorizations.constFind(stateOf(request.query));
    if (account == nullptr || found == m_authorizations.cend() || found->uid != account->uid) {
        return refused();
    }
    return {200, body({{"data", {{"account", recordOf(*account)}}}})};
}

WebStandIn::Reply DemoWebService::accountList(const Request &request) const
{
    const DemoAccount *account = bearerOf(request);
    if (account == nullptr) {
        return refused();
    }
    Json entry = recordOf(*account);
    entry["pluginEnabled"] = true;
    return {200, body({{"data", {{"accounts", Json::array({entry})}}}})};
}

WebStandIn::Reply DemoWebService::credits(const Request &request) const
{
    const DemoAccount *account = bearerOf(request);
    if (account == nullptr || request.header("x-user-id") != account->uid.toUtf8()) {
        return refused();
    }
    return {200, body({{"data", summaryOf(*account)}})};
}

void DemoWebService::approveNow(Authorization &authorization)
{
    const Newcomer &newcomer = newcomers.at(std::size_t(m_added++) % newcomers.size());
    authorization.uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_accounts.append({authorization.uid, QString::fromUtf8(newcomer.nickname), QStringLiteral("personal"),
                       QString::fromLatin1(newcomer.editionType), newcomer.credits});
}

const DemoAccount *DemoWebService::bearerOf(const Request &request) const
{
    const std::optional<QByteArray> authorization = request.header("authorization");
    const auto found =
        std::find_if(m_accounts.cbegin(), m_accounts.cend(), [&authorization](const DemoAccount &account) {
            return authorization == "Bearer " + DemoAccounts::tokenOf(account.uid).toUtf8();
        });
    return found != m_accounts.cend() ? &*found : nullptr;
}
