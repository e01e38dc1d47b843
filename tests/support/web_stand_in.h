#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

// The web service's endpoints the stand-in is scripted for.
inline const QString statePath = QStringLiteral("/v2/plugin/auth/state");
inline const QString tokenPath = QStringLiteral("/v2/plugin/auth/token");
inline const QString accountPath = QStringLiteral("/v2/plugin/login/account");
inline const QString listPath = QStringLiteral("/v2/plugin/accounts");
inline const QString summaryPath = QStringLiteral("/billing/meter/get-user-resource-summary");

// The WorkBuddy web service for tests: an HTTP server on 127.0.0.1 with a random port that
// answers each path from a script and records every request it receives.
class QTcpSocket;

class WebStandIn : public QAbstractHttpServer {
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        std::chrono::milliseconds delay{0};
        // Keeps the connection open without ever answering.
        bool silent = false;
        QByteArray contentType = "application/json";
    };

    struct Request {
        QByteArray method;
        QString path;
        QUrlQuery query;
        // Names in lower case, in the order received.
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;

        [[nodiscard]] std::optional<QByteArray> header(const QByteArray &name) const;
        [[nodiscard]] QList<QByteArray> headerNames() const;
    };

    // A self-signed certificate for 127.0.0.1 made with the openssl command inside dir.
    struct Tls {
        QSslConfiguration server;
        QSslCertificate certificate;
    };
    static Tls makeTls(const QString &dir);

    // Plain HTTP, or HTTPS with the given server configuration.
    explicit WebStandIn(std::optional<QSslConfiguration> tls = std::nullopt);

    [[nodiscard]] QUrl baseUrl() const;

    // Answers requests to path with these replies in order; the last one repeats.
    // Unscripted paths answer 404 with an empty body.
    void script(const QString &path, QList<Reply> replies);
    void answer(const QString &path, int status, const QByteArray &body);
    // Answers every request held by a silent reply so far.
    void releaseSilent(int status, const QByteArray &body);
    // Answers requests to path by asking handler; takes precedence over a script.
    void handle(const QString &path, std::function<Reply(const Request &)> handler);

    [[nodiscard]] const QList<Request> &requests() const { return m_requests; }
    [[nodiscard]] QList<Request> requestsTo(const QString &path) const;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    Reply nextReply(const Request &request);

    bool m_tls = false;
    quint16 m_port = 0;
    QHash<QString, QList<Reply>> m_scripts;
    QHash<QString, std::function<Reply(const Request &)>> m_handlers;
    QList<Request> m_requests;
    QList<QPointer<QTcpSocket>> m_held;
};
