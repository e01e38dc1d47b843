#include "services/web/web_exchange.h"

#include "core/log.h"
#include "core/errors.h"
#include "core/utils/text.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace {

struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

// Qt reports failure statuses as reply errors too; those are answers, not failures.
bool isStatusError(QNetworkReply::NetworkError error)
{
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
           error == QNetworkReply::ProtocolInvalidOperationError ||
           (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

bool isProtocolError(QNetworkReply::NetworkError error)
{
    return error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure ||
           error == QNetworkReply::TooManyRedirectsError || error == QNetworkReply::InsecureRedirectError;
}

// Restarts one timer at every stage of a reply: sent, answered, body read.
class StageClock {
public:
    StageClock(QNetworkReply *reply, std::chrono::milliseconds limit)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(limit);
        QObject::connect(&m_timer, &QTimer::timeout, reply, [this, reply] {
            m_expired = true;
            reply->abort();
        });
        QObject::connect(reply, &QNetworkReply::requestSent, &m_timer, [this] { advanceTo(1); });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &m_timer, [this] { advanceTo(2); });
        m_timer.start();
    }

    [[nodiscard]] bool expired() const { return m_expired; }

private:
    void advanceTo(int stage)
    {
        if (stage > m_stage && !m_expired) {
            m_stage = stage;
            m_timer.start();
        }
    }

    QTimer m_timer;
    int m_stage = 0;
    bool m_expired = false;
};

} // namespace

namespace WebExchange {

QCoro::Task<WebResponse> send(QNetworkAccessManager *client, WebRequest request, std::optional<QSslConfiguration> tls,
                              std::optional<std::chrono::milliseconds> stageLimit)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // Method and path only: the query and the body may carry what must not be written down.
    const auto logFailure = [&request, &elapsed](const char *what) {
        qCWarning(lcWeb).noquote() << request.method << request.url.path() << what << "after" << elapsed.elapsed()
                                   << "ms";
    };
    QNetworkRequest networkRequest(request.url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (tls) {
        networkRequest.setSslConfiguration(*tls);
    }
    for (const auto &[name, value] : std::as_const(request.headers)) {
        networkRequest.setRawHeader(name, value);
    }

    const std::unique_ptr<QNetworkReply, DeleteLater> reply(
        request.body ? client->sendCustomRequest(networkRequest, request.method, *request.body)
                     : client->sendCustomRequest(networkRequest, request.method));
    std::optional<StageClock> clock;
    if (stageLimit) {
        clock.emplace(reply.get(), *stageLimit);
    }
    co_await reply.get();

    if (clock && clock->expired()) {
        logFailure("timed out");
        throw TimeoutError(QStringLiteral("No answer from %1").arg(request.url.host()), *stageLimit);
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    if (!status.isValid() || (error != QNetworkReply::NoError && !isStatusError(error))) {
        if (isProtocolError(error)) {
            logFailure("failed (HTTP protocol error)");
            throw HttpError(reply->errorString(), request.url);
        }
        logFailure("failed (no connection)");
        throw NetworkError(reply->errorString(), request.url);
    }

    WebResponse response{status.toInt(), reply->readAll()};
    qCInfo(lcWeb).noquote() << request.method << request.url.path() << response.status << "in" << elapsed.elapsed()
                            << "ms";
    if (!decodeUtf8Strict(response.body)) {
        throw FormatError(QCoreApplication::translate("WebExchange", "不是有效的 UTF-8"));
    }
    co_return response;
}

} // namespace WebExchange
