#include "services/web/workbuddy_credits_service.h"

#include <QCoreApplication>

#include "services/web/web_exchange.h"
#include "services/web/web_json.h"

namespace {

using Kind = WorkBuddyCreditsErrorKind;

const char *const summaryPath = "/billing/meter/get-user-resource-summary";

double packageRemaining(const Json &package)
{
    for (const char *key : {"CycleRemainCapacity", "cycleRemainCapacity", "CycleCapacityRemainPrecise",
                            "CapacityRemainPrecise", "CapacityRemain"}) {
        if (const auto value = JsonX::numberOrNull(JsonX::member(package, key))) {
            return *value;
        }
    }
    return 0.0;
}

// The summary sits under "data", sometimes one level deeper; the top level never counts.
const Json &summaryOf(const Json &response)
{
    static const Json empty = Json::object();
    const Json *data = JsonX::member(response, "data");
    if (data == nullptr || !data->is_object()) {
        return empty;
    }
    const Json *inner = JsonX::member(*data, "data");
    return inner != nullptr && inner->is_object() ? *inner : *data;
}

} // namespace

QString toString(WorkBuddyCreditsErrorKind kind)
{
    switch (kind) {
    case Kind::unauthorized:
        return QStringLiteral("WorkBuddyCreditsErrorKind.unauthorized");
    case Kind::timeout:
        return QStringLiteral("WorkBuddyCreditsErrorKind.timeout");
    case Kind::protocol:
        return QStringLiteral("WorkBuddyCreditsErrorKind.protocol");
    case Kind::request:
        return QStringLiteral("WorkBuddyCreditsErrorKind.request");
    }
    return {};
}

QString WorkBuddyCreditsException::text() const
{
    return QStringLiteral("WorkBuddyCreditsException(%1): %2").arg(toString(m_kind), m_message);
}

WorkBuddyCreditsService::WorkBuddyCreditsService(QUrl baseUrl, std::chrono::milliseconds timeout,
                                                 std::optional<QSslConfiguration> tls) :
    m_baseUrl(std::move(baseUrl)),
    m_timeout(timeout),
    m_tls(std::move(tls))
{
}

WorkBuddyCreditsService::~WorkBuddyCreditsService() = default;

QCoro::Task<WorkBuddyCredits> WorkBuddyCreditsService::fetch(QString accessToken, QString uid,
                                                             std::optional<QString> domain,
                                                             std::optional<std::chrono::milliseconds> timeout)
{
    accessToken = accessToken.trimmed();
    uid = uid.trimmed();
    if (accessToken.isEmpty() || uid.isEmpty()) {
        throw WorkBuddyCreditsException(
            Kind::request, QCoreApplication::translate("WorkBuddyCreditsService", "积分查询缺少账号凭据。"));
    }
    try {
        co_return co_await query(std::move(accessToken), std::move(uid), std::move(domain),
                                 timeout.value_or(m_timeout));
    } catch (const WorkBuddyCreditsException &) {
        throw;
    } catch (const TimeoutError &) {
        throw WorkBuddyCreditsException(Kind::timeout,
                                        QCoreApplication::translate("WorkBuddyCreditsService", "积分请求超时。"));
    } catch (const NetworkError &error) {
        throw WorkBuddyCreditsException(
            Kind::request,
            QCoreApplication::translate("WorkBuddyCreditsService", "积分请求失败: %1").arg(error.message()));
    } catch (const HttpError &error) {
        throw WorkBuddyCreditsException(
            Kind::request,
            QCoreApplication::translate("WorkBuddyCreditsService", "积分请求失败: %1").arg(error.message()));
    }
}

QCoro::Task<WorkBuddyCredits> WorkBuddyCreditsService::query(QString accessToken, QString uid,
                                                             std::optional<QString> domain,
                                                             std::chrono::milliseconds timeout)
{
    QUrl url = m_baseUrl;
    url.setPath(QString::fromLatin1(summaryPath));
    WebRequest request{"POST", url, {}, QByteArrayLiteral("{}")};
    request.headers = {
        {"accept", "application/json"},
        {"content-type", "application/json"},
        {"authorization", "Bearer " + accessToken.toUtf8()},
        {"X-User-Id", uid.toUtf8()},
    };
    if (domain && !domain->trimmed().isEmpty()) {
        request.headers.append({"X-Domain", domain->trimmed().toUtf8()});
    }

    const HttpClientPool::Lease lease = m_clients.acquire();
    const WebResponse response = co_await WebExchange::send(lease.client(), std::move(request), m_tls, timeout);
    if (response.status == 401 || response.status == 403) {
        throw WorkBuddyCreditsException(
            Kind::unauthorized, QCoreApplication::translate("WorkBuddyCreditsService", "WorkBuddy 账号授权已失效。"));
    }
    if (response.status < 200 || response.status > 299) {
        throw WorkBuddyCreditsException(
            Kind::request,
            QCoreApplication::translate("WorkBuddyCreditsService", "积分请求失败 (%1)。").arg(response.status));
    }
    const std::optional<Json> decoded = JsonX::tryDecode(response.body);
    if (!decoded || !decoded->is_object()) {
        throw WorkBuddyCreditsException(
            Kind::protocol, QCoreApplication::translate("WorkBuddyCreditsService", "积分服务返回了无效数据。"));
    }
    co_return parse(*decoded);
}

WorkBuddyCredits WorkBuddyCreditsService::parse(const Json &response)
{
    const Json &summary = summaryOf(response);
    const Json *packages = WebJson::firstOf(summary, {"Packages", "packages"});
    if (packages == nullptr || !packages->is_array()) {
        throw WorkBuddyCreditsException(
            Kind::protocol, QCoreApplication::translate("WorkBuddyCreditsService", "积分服务返回中没有账号额度。"));
    }
    double remaining = 0.0;
    for (const Json &package : *packages) {
        if (package.is_object()) {
            remaining += packageRemaining(package);
        }
    }
    return WorkBuddyCredits{remaining, editionType(summary)};
}

QString WorkBuddyCreditsService::editionType(const Json &summary)
{
    const QString code = JsonX::str(WebJson::firstOf(summary, {"SubscriptionPackageCode", "subscriptionPackageCode"}));
    if (code == u"TCACA_code_023_4xbGhMrE6q") {
        return QStringLiteral("youth");
    }
    if (code == u"TCACA_code_026_BaESVICNoi") {
        return QStringLiteral("advanced");
    }
    if (code == u"TCACA_code_027_0FCGVA6vSa") {
        return QStringLiteral("flagship");
    }
    const auto paid = [&summary](const char *key) {
        const Json *value = JsonX::member(summary, key);
        return value != nullptr && value->is_boolean() && value->get<bool>();
    };
    if (paid("IsPaidUser") || paid("isPaidUser")) {
        return QStringLiteral("pro");
    }
    return QStringLiteral("free");
}
