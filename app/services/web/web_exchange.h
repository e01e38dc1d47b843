#pragma once

#include <QByteArray>
#include <QList>
#include <QSslConfiguration>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>
#include <utility>

class QNetworkAccessManager;

// One request to the WorkBuddy web service.
struct WebRequest {
    QByteArray method;
    QUrl url;
    // Sent in this order, after the client's own headers.
    QList<std::pair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> body;
};

// The whole answer, whatever its status; the body is valid UTF-8.
struct WebResponse {
    int status = 0;
    QByteArray body;
};

namespace WebExchange {

// Sends the request and reads the whole answer. A connection failure raises NetworkError, an
// HTTP protocol failure HttpError, a body that is not UTF-8 FormatError. With a stage limit,
// sending the request, waiting for the answer and reading its body each get that long, and
// running out raises TimeoutError. Redirects are answers, never followed: a bearer token must
// not travel to another address. tls, when given, replaces the platform's TLS settings.
QCoro::Task<WebResponse> send(QNetworkAccessManager *client, WebRequest request, std::optional<QSslConfiguration> tls,
                              std::optional<std::chrono::milliseconds> stageLimit);

} // namespace WebExchange
