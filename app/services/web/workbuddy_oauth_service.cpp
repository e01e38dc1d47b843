#include "services/web/workbuddy_oauth_service.h"

#include "core/platform/platform.h"
#include "core/errors.h"
#include "core/utils/clock.h"
#include "services/web/web_exchange.h"
#include "services/web/web_json.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QProcess>

#include <qcoro/qcoroprocess.h>
#include <qcoro/qcorotimer.h>

using WebJson::dataObject;
using WebJson::firstOf;
using WebJson::optionalTextOf;
using WebJson::textOf;

namespace {

QString defaultHost()
{
    return WorkBuddyDomain::hostOf(WorkBuddyDomain::defaultBaseUrl());
}

QString percentEncoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QList<std::pair<QString, QString>> queryOf(const QString &name, const QString &value)
{
    return {{name, value}};
}

// The state value and the authorization page of the start answer.
std::pair<QString, QUrl> startValues(const Json &start)
{
    const Json &data = dataObject(start);
    const Json *stateValue = firstOf(data, {"state"});
    if (stateValue == nullptr) {
        stateValue = firstOf(start, {"state"});
    }
    const Json *pageValue = firstOf(data, {"authUrl", "auth_url"});
    if (pageValue == nullptr) {
        pageValue = firstOf(start, {"authUrl"});
    }
    const QString state = textOf(stateValue);
    const QString pageText = textOf(pageValue);
    if (state.isEmpty() || pageText.isEmpty()) {
        throw StateError(QCoreApplication::translate("WorkBuddyOAuthService", "WorkBuddy 授权服务返回的数据不完整。"));
    }
    const QUrl page(pageText, QUrl::StrictMode);
    if (!page.isValid() || page.scheme().compare(u"https", Qt::CaseInsensitive) != 0 || page.host().isEmpty()) {
        throw StateError(QCoreApplication::translate("WorkBuddyOAuthService", "WorkBuddy 授权链接无效。"));
    }
    return {state, page};
}

QString uidOf(const Json &record)
{
    const QString uid = textOf(firstOf(record, {"uid", "userId", "user_id", "id"}));
    if (uid.isEmpty()) {
        throw StateError(QCoreApplication::translate("WorkBuddyOAuthService", "WorkBuddy 授权账号信息不完整。"));
    }
    return uid;
}

QList<std::pair<QByteArray, QByteArray>> domainHeaders(const Json &authObject)
{
    if (const auto domain = optionalTextOf(JsonX::member(authObject, "domain"))) {
        return {{"X-Domain", WorkBuddyDomain::normalize(*domain, defaultHost()).toUtf8()}};
    }
    return {};
}

WorkBuddyAuthorization authorizationOf(const QString &uid, const QString &token, const Json &authObject,
                                       const Json &record, const Json &list)
{
    if (list.empty()) {
        throw StateError(QCoreApplication::translate("WorkBuddyOAuthService", "WorkBuddy 授权服务没有返回账号列表。"));
    }
    WorkBuddyAuthorization result;
    result.uid = uid;
    result.accessToken = token;
    result.account = WorkBuddyOAuthService::mergeAccount(record, list);
    result.nickname = optionalTextOf(firstOf(result.account, {"nickname", "name", "displayName"}));
    result.type = optionalTextOf(firstOf(result.account, {"type", "accountType"}));
    result.auth = authObject;
    for (const Json &entry : list) {
        const Json *enabled = JsonX::member(entry, "pluginEnabled");
        if (enabled != nullptr && enabled->is_boolean() && enabled->get<bool>()) {
            result.accounts.push_back(entry);
        }
    }
    result.allAccounts = list;
    return result;
}

} // namespace

Json WorkBuddyAuthorization::sessionDocument() const
{
    Json credentials = auth;
    credentials["accessToken"] = WebJson::fromText(accessToken);
    const Json *tokenType = JsonX::member(auth, "tokenType");
    credentials["tokenType"] = tokenType != nullptr && !tokenType->is_null() ? *tokenType : Json("Bearer");
    credentials["domain"] =
        WebJson::fromText(WorkBuddyDomain::normalizeForDocument(JsonX::member(auth, "domain"), defaultHost()));

    Json document = Json::object();
    document["account"] = account;
    document["auth"] = std::move(credentials);
    document["accounts"] = accounts;
    document["allAccounts"] = allAccounts;
    return document;
}

Json WorkBuddyAuthorization::accountSnapshotDocument() const
{
    Json primary = account;
    primary["version"] = 1;
    primary["savedAt"] = Clock::nowMs();
    Json document = Json::object();
    document["primary"] = std::move(primary);
    return document;
}

WorkBuddyOAuthService::WorkBuddyOAuthService(QUrl baseUrl, BrowserOpener openBrowser,
                                             std::chrono::milliseconds pollInterval,
                                             std::chrono::milliseconds authTimeout,
                                             std::optional<QSslConfiguration> tls) :
    m_baseUrl(std::move(baseUrl)),
    m_openBrowser(std::move(openBrowser)),
    m_pollInterval(pollInterval),
    m_authTimeout(authTimeout),
    m_tls(std::move(tls)),
    m_client(std::make_unique<QNetworkAccessManager>())
{
}

WorkBuddyOAuthService::~WorkBuddyOAuthService() = default;

QCoro::Task<WorkBuddyAuthorization> WorkBuddyOAuthService::authorize()
{
    const Json start =
        co_await requestJson("POST", QStringLiteral("/v2/plugin/auth/state"),
                             queryOf(QStringLiteral("platform"), QStringLiteral("workbuddy")), std::nullopt, {}, false);
    const auto [state, page] = startValues(start);
    co_await m_openBrowser(page);

    const auto [token, authObject] = co_await pollToken(state);

    const Json accountResponse = co_await requestJson("GET", QStringLiteral("/v2/plugin/login/account"),
                                                      queryOf(QStringLiteral("state"), state), token, {}, false);
    const Json record = accountRecordOf(accountResponse);
    const QString uid = uidOf(record);

    const Json listResponse =
        co_await requestJson("GET", QStringLiteral("/v2/plugin/accounts"), {}, token, domainHeaders(authObject), false);
    co_return authorizationOf(uid, token, authObject, record, accountListOf(listResponse));
}

QCoro::Task<std::pair<QString, Json>> WorkBuddyOAuthService::pollToken(QString state)
{
    // Tested only before each poll: a poll under way when the limit passes still counts.
    const auto deadline = std::chrono::steady_clock::now() + m_authTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const Json response = co_await requestJson("GET", QStringLiteral("/v2/plugin/auth/token"),
                                                   queryOf(QStringLiteral("state"), state), std::nullopt, {}, true);
        const Json &data = dataObject(response);
        if (auto token = tokenOf(data)) {
            co_return std::pair{std::move(*token), data};
        }
        co_await QCoro::sleepFor(m_pollInterval);
    }
    throw TimeoutError(QCoreApplication::translate("WorkBuddyOAuthService", "WorkBuddy 浏览器授权超时。"),
                       m_authTimeout);
}

QCoro::Task<Json> WorkBuddyOAuthService::requestJson(QByteArray method, QString path, Query query,
                                                     std::optional<QString> bearer, Headers extraHeaders,
                                                     bool allowFailure)
{
    QUrl url = m_baseUrl;
    url.setPath(path);
    if (!query.isEmpty()) {
        QStringList pairs;
        for (const auto &[name, value] : std::as_const(query)) {
            pairs.append(percentEncoded(name) + u'=' + percentEncoded(value));
        }
        url.setQuery(pairs.join(u'&'), QUrl::StrictMode);
    }
    WebRequest request{std::move(method), url, {{"accept", "application/json"}}, std::nullopt};
    if (request.method == "POST") {
        request.body = QByteArray();
    }
    if (bearer) {
        request.headers.append({"authorization", "Bearer " + bearer->toUtf8()});
    }
    request.headers.append(extraHeaders);

    const WebResponse response = co_await WebExchange::send(m_client.get(), std::move(request), m_tls, std::nullopt);
    if (response.status >= 200 && response.status <= 299) {
        const std::optional<Json> decoded = JsonX::tryDecode(response.body);
        if (!decoded || !decoded->is_object()) {
            throw FormatError(
                QCoreApplication::translate("WorkBuddyOAuthService", "WorkBuddy 授权服务返回了无效 JSON。"));
        }
        co_return *decoded;
    }
    if (allowFailure && (response.status == 400 || response.status == 404 || response.status == 409)) {
        co_return Json::object();
    }
    throw HttpError(
        QCoreApplication::translate("WorkBuddyOAuthService", "WorkBuddy 授权请求失败 (%1)").arg(response.status), url);
}

QCoro::Task<void> WorkBuddyOAuthService::openWithDesktop(QUrl url)
{
    const QString program = Platform::urlOpener();
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    QStringList arguments;
    arguments.append(url.toString(QUrl::FullyEncoded));
    const bool started =
        co_await qCoro(process).start(program, arguments, QIODevice::ReadOnly, std::chrono::milliseconds(-1));
    if (!started) {
        throw PlainError(QStringLiteral("%1: %2").arg(program, process.errorString()));
    }
    co_await qCoro(process).waitForFinished(std::chrono::milliseconds(-1));
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        throw StateError(QCoreApplication::translate("WorkBuddyOAuthService", "无法打开 WorkBuddy 浏览器授权页面。"));
    }
}

std::optional<QString> WorkBuddyOAuthService::tokenOf(const Json &data)
{
    const Json *value = firstOf(data, {"token", "accessToken", "access_token"});
    if (value == nullptr || !value->is_string() || value->get_ref<const std::string &>().empty()) {
        return std::nullopt;
    }
    return JsonX::str(value);
}

Json WorkBuddyOAuthService::accountRecordOf(const Json &response)
{
    const Json &data = dataObject(response);
    for (const char *key : {"account", "user", "profile"}) {
        const Json *value = JsonX::member(data, key);
        if (value != nullptr && value->is_object()) {
            return *value;
        }
    }
    return data;
}

Json WorkBuddyOAuthService::accountListOf(const Json &response)
{
    Json list = Json::array();
    const Json *accounts = JsonX::member(dataObject(response), "accounts");
    if (accounts != nullptr && accounts->is_array()) {
        for (const Json &entry : *accounts) {
            if (entry.is_object()) {
                list.push_back(entry);
            }
        }
    }
    return list;
}

Json WorkBuddyOAuthService::mergeAccount(const Json &account, const Json &accountList)
{
    const QString uid = textOf(JsonX::member(account, "uid"));
    const QString type = textOf(JsonX::member(account, "type")).toLower();

    const Json *match = nullptr;
    const Json *firstCandidate = nullptr;
    for (const Json &entry : accountList) {
        if (textOf(JsonX::member(entry, "uid")) != uid) {
            continue;
        }
        if (firstCandidate == nullptr) {
            firstCandidate = &entry;
        }
        if (type.isEmpty() || textOf(JsonX::member(entry, "type")).toLower() == type) {
            match = &entry;
            break;
        }
    }
    if (match == nullptr) {
        match = firstCandidate;
    }

    Json merged = account;
    if (match != nullptr) {
        for (const auto &[key, value] : match->items()) {
            merged[key] = value;
        }
    }
    merged["uid"] = WebJson::fromText(uid);
    if (!type.isEmpty()) {
        merged["type"] = account.at("type");
    }
    if (account.contains("enterpriseId")) {
        merged["enterpriseId"] = account.at("enterpriseId");
    }
    return merged;
}
