#pragma once

#include "commands/command_line.h"
#include "commands/command_output.h"

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The local socket by which a later start of Tavrolin reaches the running one, so that one
// process owns the vault: a command line is carried out by the running app (whose window
// shows the result at once), and a plain start brings its window to the front.
//
// Every message is one line of UTF-8 JSON. The caller sends one request,
// {"version":1,"arguments":[...]}, where no arguments means "show the window". The app
// acknowledges a request it can read with {"ack":true} at once, then answers with any number
// of {"out":"..."} and {"err":"..."} lines, for the caller's standard output and standard
// error, and ends with {"exit":<code>}. A request it cannot read gets err lines and the
// exit line only. While a command runs the app sends {"alive":true} every keepAliveInterval,
// so that a caller can tell a long switch from an app that has stopped: the first line comes
// within firstAnswerWait of the connection attempt and each next one within silenceWait, or
// the caller gives up. A request whose caller has already hung up is not carried out. A
// caller ignores members it does not know. The socket lives in the vault's directory (owner
// only) and both ends refuse a peer of another user.
namespace InstanceChannel {

inline constexpr int protocolVersion = 1;
inline constexpr std::chrono::milliseconds firstAnswerWait = std::chrono::seconds(5);
inline constexpr std::chrono::milliseconds silenceWait = std::chrono::seconds(10);
inline constexpr std::chrono::milliseconds keepAliveInterval = std::chrono::seconds(1);

// Room for the longest command line the parser accepts: JSON may write a UTF-16 code unit as
// six bytes ("\u001f"), each argument adds its quotes and a comma, and the request's own
// members stay well within the last kibibyte.
inline constexpr qsizetype maxRequestBytes =
    CommandLineLimits::maxArguments * (6 * CommandLineLimits::maxArgumentLength + 3) + 1024;

// In the vault's directory, unless that path is too long for a socket address (104 bytes on
// macOS, 108 on Linux, with its closing NUL): then in a folder of this user's own in the
// temporary directory (per user on macOS), e.g. "$TMPDIR/tavrolin-501/tavrolin.sock".
QString socketPath(const QString &vaultDir);

// Asks the app listening on socketPath to carry out arguments (none: show its window),
// printing its answer through output. Its exit code; exitFailure, with the reason on
// output, when an app is there but does not answer in time; none when no app listens, so
// that the caller may carry out the command itself.
std::optional<int> forward(const QString &socketPath, const QStringList &arguments, CommandOutput &output);

} // namespace InstanceChannel

// The running app's end of the channel.
class InstanceServer : public QObject {
    Q_OBJECT

public:
    // Carries out a command for a caller; the task's result is the caller's exit code.
    using Executor = std::function<QCoro::Task<int>(CommandLine, std::shared_ptr<CommandOutput>)>;

    InstanceServer(QString socketPath, Executor execute, QObject *parent = nullptr);

    // Listens on the socket path, taking over a socket left there by a process that is gone.
    // False, with the reason in the log, when it cannot listen there, or when something other
    // than a socket is at that path (which is left as it is).
    bool listen();
    [[nodiscard]] QString socketPath() const { return m_socketPath; }

Q_SIGNALS:
    void activationRequested();

private:
    void accept();

    QString m_socketPath;
    Executor m_execute;
    QLocalServer m_server;
};
