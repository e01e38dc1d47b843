#include "commands/instance_channel.h"

#include "core/log.h"
#include "core/platform/platform.h"
#include "core/utils/file_perm.h"
#include "core/utils/fs.h"
#include "core/utils/jsonx.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A caller that sends no whole request within this time is let go.
constexpr auto requestWait = 10s;

QString notAnsweringText()
{
    return QCoreApplication::translate("InstanceChannel", "正在运行的 Tavrolin 没有响应。");
}

QString tooLongText()
{
    return QCoreApplication::translate("InstanceChannel", "请求过长。");
}

// Fs::EntryKind has no kind for a socket: it counts as "other", with FIFOs and devices.
bool isSocket(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}

bool fitsSocketAddress(const QString &path)
{
    return QFile::encodeName(path).size() < qsizetype(sizeof(sockaddr_un::sun_path));
}

// A folder this user owns, not a link: a socket there cannot be swapped by someone else.
bool isOwnFolder(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid();
}

bool peerIsThisUser(const QLocalSocket &socket)
{
    const std::optional<uid_t> peer = Platform::peerUserId(int(socket.socketDescriptor()));
    return peer && *peer == ::getuid();
}

// Whether the caller has closed its end: what it sent is read, and only the end of it is left.
bool callerHasLeft(const QLocalSocket &socket)
{
    char next = 0;
    return socket.state() != QLocalSocket::ConnectedState ||
           ::recv(int(socket.socketDescriptor()), &next, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

QByteArray frame(const char *key, const Json &value)
{
    Json message = Json::object();
    message[key] = value;
    return JsonX::encodeCompact(message) + '\n';
}

// The request's arguments, or none when the line is not a request of this protocol.
std::optional<QStringList> requestArguments(const QByteArray &line)
{
    try {
        const Json request = JsonX::decode(line);
        const Json *version = JsonX::member(request, "version");
        const Json *arguments = JsonX::member(request, "arguments");
        if (version == nullptr || !version->is_number_integer() ||
            version->get<int>() != InstanceChannel::protocolVersion || arguments == nullptr || !arguments->is_array()) {
            return std::nullopt;
        }
        QStringList result;
        for (const Json &argument : *arguments) {
            if (!argument.is_string()) {
                return std::nullopt;
            }
            result.append(JsonX::str(&argument));
        }
        return result;
    } catch (...) {
        return std::nullopt;
    }
}

// What a command prints, sent to its caller while the caller is still there.
class SocketOutput final : public CommandOutput {
public:
    explicit SocketOutput(QLocalSocket *socket) : m_socket(socket) {}

    void out(const QString &line) override { send(frame("out", line.toStdString())); }
    void err(const QString &line) override { send(frame("err", line.toStdString())); }
    void acknowledge() { send(frame("ack", true)); }
    void keepAlive() { send(frame("alive", true)); }
    // Once the exit line is out, nothing else reaches the caller.
    void finish(int exitCode)
    {
        send(frame("exit", exitCode));
        if (m_socket) {
            m_socket->disconnectFromServer();
        }
    }

private:
    void send(const QByteArray &bytes)
    {
        if (m_socket && m_socket->state() == QLocalSocket::ConnectedState) {
            m_socket->write(bytes);
        }
    }

    QPointer<QLocalSocket> m_socket;
};

QCoro::Task<void> carryOut(InstanceServer::Executor execute, CommandLine command, std::shared_ptr<SocketOutput> output)
{
    int exitCode = exitFailure;
    try {
        exitCode = co_await execute(std::move(command), output);
    } catch (...) {
        qCWarning(lcUi).noquote() << "a forwarded command failed:" << Log::currentErrorText();
        output->err(QCoreApplication::translate("InstanceChannel", "Tavrolin 未能执行该命令。"));
    }
    output->finish(exitCode);
}

// One caller: reads its request, then answers it. Lives until the caller leaves.
class CallerConnection : public QObject {
public:
    CallerConnection(QLocalSocket *socket, InstanceServer &server, InstanceServer::Executor execute) :
        QObject(&server),
        m_socket(socket),
        m_server(server),
        m_execute(std::move(execute)),
        m_output(std::make_shared<SocketOutput>(socket))
    {
        m_socket->setParent(this);
        connect(m_socket, &QLocalSocket::disconnected, this, &QObject::deleteLater);
        connect(m_socket, &QLocalSocket::readyRead, this, &CallerConnection::read);
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &QTimer::timeout, this,
                [this] { reject(QCoreApplication::translate("InstanceChannel", "请求超时。")); });
        m_deadline.start(requestWait);
        connect(&m_keepAlive, &QTimer::timeout, this, [this] { m_output->keepAlive(); });
    }

private:
    void read()
    {
        if (m_answering) {
            m_socket->readAll();
            return;
        }
        m_buffer += m_socket->readAll();
        const qsizetype end = m_buffer.indexOf('\n');
        if (end < 0) {
            if (m_buffer.size() > InstanceChannel::maxRequestBytes) {
                reject(tooLongText());
            }
            return;
        }
        if (end > InstanceChannel::maxRequestBytes) {
            reject(tooLongText());
            return;
        }
        m_answering = true;
        m_deadline.stop();
        const std::optional<QStringList> arguments = requestArguments(m_buffer.left(end));
        m_buffer.clear();
        if (!arguments) {
            reject(QCoreApplication::translate("InstanceChannel", "无效的请求。"));
            return;
        }
        if (callerHasLeft(*m_socket)) {
            // It gave up, and told its user so, while this app did not answer (stopped, say).
            qCWarning(lcUi) << "a caller left before its request was taken up; it is not carried out";
            m_socket->abort();
            deleteLater();
            return;
        }
        answer(*arguments);
    }

    void answer(const QStringList &arguments)
    {
        m_output->acknowledge();
        const auto parsed = parseCommandLine(arguments);
        if (const auto *error = std::get_if<CommandLineError>(&parsed)) {
            for (const QString &line : usageErrorText(*error).trimmed().split(u'\n')) {
                m_output->err(line);
            }
            m_output->finish(exitUsage);
            return;
        }
        const CommandLine &command = std::get<CommandLine>(parsed);
        if (command.kind == CommandLine::Kind::window) {
            Q_EMIT m_server.activationRequested();
            m_output->finish(exitSuccess);
            return;
        }
        qCInfo(lcUi).noquote() << "carrying out a command for another process:" << arguments.value(0);
        m_keepAlive.start(InstanceChannel::keepAliveInterval);
        carryOut(m_execute, command, m_output);
    }

    void reject(const QString &text)
    {
        qCWarning(lcUi).noquote() << "a caller on the app's socket was turned away:" << text;
        m_answering = true;
        m_deadline.stop();
        m_output->err(text);
        m_output->finish(exitUsage);
    }

    QLocalSocket *m_socket;
    InstanceServer &m_server;
    InstanceServer::Executor m_execute;
    std::shared_ptr<SocketOutput> m_output;
    QByteArray m_buffer;
    QTimer m_deadline;
    // Tells the caller, while a command runs, that this app still does.
    QTimer m_keepAlive;
    bool m_answering = false;
};

// One line of the app's answer for this end: printed, or the exit code that ends it.
std::optional<int> takeAnswerLine(const QByteArray &line, CommandOutput &output)
{
    try {
        const Json message = JsonX::decode(line);
        if (const Json *text = JsonX::member(message, "out"); text != nullptr && text->is_string()) {
            output.out(JsonX::str(text));
        } else if (const Json *error = JsonX::member(message, "err"); error != nullptr && error->is_string()) {
            output.err(JsonX::str(error));
        } else if (const Json *code = JsonX::member(message, "exit"); code != nullptr && code->is_number_integer()) {
            return code->get<int>();
        }
    } catch (...) {
        output.err(QCoreApplication::translate("InstanceChannel", "正在运行的 Tavrolin 的回答无法读取。"));
        return exitFailure;
    }
    return std::nullopt;
}

QByteArray requestFrame(const QStringList &arguments)
{
    Json list = Json::array();
    for (const QString &argument : arguments) {
        list.push_back(argument.toStdString());
    }
    Json request = Json::object();
    request["version"] = InstanceChannel::protocolVersion;
    request["arguments"] = std::move(list);
    return JsonX::encodeCompact(request) + '\n';
}

// After a connection attempt that failed: whether an app holds the socket without taking the
// caller in (its queue is full), rather than no app listening there at all.
bool stillConnecting(const QLocalSocket &socket)
{
    return socket.state() == QLocalSocket::ConnectingState || socket.error() == QLocalSocket::SocketTimeoutError;
}

} // namespace

namespace InstanceChannel {

QString socketPath(const QString &vaultDir)
{
    const QString socketName = QStringLiteral("tavrolin.sock");
    const QString inVault = Fs::join({vaultDir, socketName});
    if (fitsSocketAddress(inVault)) {
        return inVault;
    }
    return Fs::join({QDir::tempPath(), QStringLiteral("tavrolin-%1").arg(::getuid()), socketName});
}

std::optional<int> forward(const QString &socketPath, const QStringList &arguments, CommandOutput &output)
{
    QLocalSocket socket;
    QDeadlineTimer lineDeadline(firstAnswerWait);
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(int(lineDeadline.remainingTime()))) {
        if (stillConnecting(socket)) {
            output.err(notAnsweringText());
            return exitFailure;
        }
        return std::nullopt;
    }
    if (!peerIsThisUser(socket)) {
        output.err(QCoreApplication::translate("InstanceChannel", "Tavrolin 的套接字属于另一个用户，已拒绝连接。"));
        return exitFailure;
    }
    socket.write(requestFrame(arguments));

    while (true) {
        while (socket.canReadLine()) {
            lineDeadline = QDeadlineTimer(silenceWait);
            const QByteArray line = socket.readLine();
            if (const std::optional<int> exitCode = takeAnswerLine(line.trimmed(), output)) {
                return exitCode;
            }
        }
        // Only a whole line counts as a sign of life: a peer that trickles bytes is silent.
        if (!socket.waitForReadyRead(int(lineDeadline.remainingTime())) && !socket.canReadLine()) {
            if (socket.state() == QLocalSocket::ConnectedState) {
                output.err(notAnsweringText());
            } else {
                output.err(QCoreApplication::translate("InstanceChannel", "与正在运行的 Tavrolin 的连接已断开。"));
            }
            return exitFailure;
        }
    }
}

} // namespace InstanceChannel

InstanceServer::InstanceServer(QString socketPath, Executor execute, QObject *parent) :
    QObject(parent),
    m_socketPath(std::move(socketPath)),
    m_execute(std::move(execute))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &InstanceServer::accept);
}

bool InstanceServer::listen()
{
    try {
        const QString directory = QFileInfo(m_socketPath).absolutePath();
        Fs::createDirectories(directory);
        // Checked before its mode is set: a link's target is not this app's to change.
        if (!isOwnFolder(directory)) {
            qCWarning(lcUi).noquote() << "no single-instance socket: its folder is not this user's own:" << directory;
            return false;
        }
        FilePerm::restrictDir(directory);
    } catch (...) {
        qCWarning(lcUi).noquote() << "no directory for the single-instance socket:" << Log::currentErrorText();
        return false;
    }
    if (!fitsSocketAddress(m_socketPath)) {
        qCWarning(lcUi).noquote() << "no single-instance socket: its path is too long for a socket address:"
                                  << m_socketPath;
        return false;
    }
    // Called once no app listened on the socket: a socket left there belongs to a process that
    // is gone. Anything else there is not this app's to delete.
    if (Fs::kindOf(m_socketPath, false) != Fs::EntryKind::none && !isSocket(m_socketPath)) {
        qCWarning(lcUi).noquote() << "no single-instance socket: something other than a socket is at" << m_socketPath;
        return false;
    }
    QLocalServer::removeServer(m_socketPath);
    if (!m_server.listen(m_socketPath)) {
        qCWarning(lcUi).noquote() << "no single-instance socket at" << m_socketPath << ":" << m_server.errorString();
        return false;
    }
    return true;
}

void InstanceServer::accept()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        if (!peerIsThisUser(*socket)) {
            qCWarning(lcUi) << "refused a caller of another user on the app's socket";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        new CallerConnection(socket, *this, m_execute);
    }
}
