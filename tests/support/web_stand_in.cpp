/*
 * A loopback HTTP or HTTPS server for tests that records every request and answers from per-path
 * rules. handleRequest stores the method, path, query, lower-cased headers and body in m_requests,
 * then asks nextReply, where a handler set for the path wins over the path's script. Replies are
 * written as raw HTTP/1.1 text, either at once, after a delay, or, for silent replies, only when
 * releaseSilent is called. makeTls shells out to openssl for a self-signed certificate, and the
 * constructor applies that configuration before it listens.
 */
#include "support/web_stand_in.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QPointer>
#include <QProcess>
#include <QSslKey>
#include <QTcpSocket>
#include <QTimer>

#include <stdexcept>
#include <utility>

namespace {

// Methods other than these five are all recorded as "OTHER", so tests cannot tell them apart.
QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    default:
        return "OTHER";
    }
}

// The reason phrase is always "Status" whatever the code, and Content-Length is the body's byte
// count, so a 5-byte body gives "Content-Length: 5".
void writeReply(QTcpSocket *socket, const WebStandIn::Reply &reply)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
    out += "Content-Type: " + reply.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
    out += reply.body;
    socket->write(out);
}

// Throws rather than returning empty bytes, so makeTls cannot build a configuration from a missing
// PEM file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read " + path.toStdString());
    }
    return file.readAll();
}

} // namespace

// The asked name is lower-cased to match the stored keys, so header("Content-Type") finds
// "content-type"; a repeated header yields its first value.
std::optional<QByteArray> WebStandIn::Request::header(const QByteArray &name) const
{
    const QByteArray wanted = name.toLower();
    for (const auto &[key, value] : headers) {
        if (key == wanted) {
            return value;
        }
    }
    return std::nullopt;
}

QList<QByteArray> WebStandIn::Request::headerNames() const
{
    QList<QByteArray> names;
    for (const auto &entry : headers) {
        names.append(entry.first);
    }
    return names;
}

WebStandIn::Tls WebStandIn::makeTls(const QString &dir)
{
    const QString certPath = dir + QStringLiteral("/cert.pem");
    const QString keyPath = dir + QStringLiteral("/key.pem");
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"),
                   QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"), keyPath,
                   QStringLiteral("-out"), certPath});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
        throw std::runtime_error("openssl failed: " + openssl.readAllStandardError().toStdString());
    }
    Tls tls;
    tls.certificate = QSslCertificate(readFile(certPath), QSsl::Pem);
    // Starts from the defaults so that only the certificate, the key and peer verification differ;
    // VerifyNone means the server asks clients for no certificate.
    tls.server = QSslConfiguration::defaultConfiguration();
    tls.server.setLocalCertificate(tls.certificate);
    tls.server.setPrivateKey(QSslKey(readFile(keyPath), QSsl::Rsa, QSsl::Pem));
    tls.server.setPeerVerifyMode(QSslSocket::VerifyNone);
    return tls;
}

WebStandIn::WebStandIn(std::optional<QSslConfiguration> tls)
{
    // TLS is configured before listen, so accepted connections already use it.
    if (tls) {
        m_tls = true;
        sslSetup(*tls);
    }
    // Port 0 lets the system choose a free port; listen returns the chosen one, and 0 means
    // failure.
    m_port = listen(QHostAddress::LocalHost, 0);
    if (m_port == 0) {
        throw std::runtime_error("the web stand-in cannot listen");
    }
}

QUrl WebStandIn::baseUrl() const
{
    QUrl url;
    url.setScheme(m_tls ? QStringLiteral("https") : QStringLiteral("http"));
    // Uses the literal IP, not a host name, to match the certificate's subjectAltName.
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_port);
    return url;
}

void WebStandIn::script(const QString &path, QList<Reply> replies)
{
    // Replaces any earlier script for the path; nextReply consumes this list.
    m_scripts.insert(path, std::move(replies));
}

void WebStandIn::answer(const QString &path, int status, const QByteArray &body)
{
    script(path, {Reply{status, body}});
}

// Compares only the path, so requests that differ only in their query all match.
QList<WebStandIn::Request> WebStandIn::requestsTo(const QString &path) const
{
    QList<Request> matching;
    for (const Request &request : m_requests) {
        if (request.path == path) {
            matching.append(request);
        }
    }
    return matching;
}

void WebStandIn::releaseSilent(int status, const QByteArray &body)
{
    // std::exchange empties m_held before writing, so each held request is answered once; a null
    // QPointer marks a socket already destroyed, which is skipped.
    for (const QPointer<QTcpSocket> &socket : std::exchange(m_held, {})) {
        if (socket) {
            writeReply(socket, Reply{status, body});
        }
    }
}

void WebStandIn::handle(const QString &path, std::function<Reply(const Request &)> handler)
{
    m_handlers.insert(path, std::move(handler));
}

// With the script [A, B], the first request takes A and leaves [B], and every later request gets B
// without removing it. A missing or empty script gives 404.
WebStandIn::Reply WebStandIn::nextReply(const Request &request)
{
    if (const auto handler = m_handlers.constFind(request.path); handler != m_handlers.cend()) {
        return (*handler)(request);
    }
    const auto script = m_scripts.find(request.path);
    if (script == m_scripts.end() || script->isEmpty()) {
        return Reply{404, {}};
    }
    return script->size() > 1 ? script->takeFirst() : script->first();
}

// Returns true on every path, including silent replies, so every request counts as handled here.
bool WebStandIn::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    Request recorded;
    recorded.method = methodName(request.method());
    recorded.path = request.url().path();
    recorded.query = request.query();
    for (const auto &[name, value] : request.headers()) {
        recorded.headers.append({name.toLower(), value});
    }
    recorded.body = request.body();
    m_requests.append(recorded);

    const Reply reply = nextReply(recorded);
    // The request is already recorded; only the answer is withheld until releaseSilent.
    if (reply.silent) {
        m_held.append(socket);
        return true;
    }
    // A zero or negative delay answers at once.
    if (reply.delay.count() <= 0) {
        writeReply(socket, reply);
    } else {
        // The socket is the timer's context: a client that gave up cancels the answer.
        QTimer::singleShot(reply.delay, socket, [socket, reply] { writeReply(socket, reply); });
    }
    return true;
}

void WebStandIn::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    writeReply(socket, Reply{404, {}});
}
