#pragma once

#include "commands/command_line.h"
#include "commands/command_output.h"

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// The local socket by which a later start of Tavrolin reaches the running one, so that one
// process owns the vault: a command line is carried out by the running app (whose window
// shows the result at once), and a plain start brings its window to the front.
//
// Every message is one line of UTF-8 JSON. The caller sends one request,
// {"version":1,"arguments":[...]}, where no arguments means "show the window". The app
// answers with any number of {"out":"..."} and {"err":"..."} lines, for the caller's
// standard output and standard error, and ends with {"exit":<code>}. The socket lives in
// the vault's directory (owner only) and both ends refuse a peer of another user.
namespace InstanceChannel {

inline constexpr int protocolVersion = 1;
inline constexpr qsizetype maxRequestBytes = 64 * 1024;
inline constexpr qsizetype maxArguments = 64;

QString socketPath(const QString &vaultDir);

// Asks the app listening on socketPath to carry out arguments (none: show its window),
// printing its answer through output. Its exit code, or none when no app answers.
std::optional<int> forward(const QString &socketPath, const QStringList &arguments, CommandOutput &output);

} // namespace InstanceChannel

// The running app's end of the channel.
class InstanceServer : public QObject {
    Q_OBJECT

public:
    // Carries out a command for a caller; the task's result is the caller's exit code.
    using Executor = std::function<QCoro::Task<int>(CommandLine, std::shared_ptr<CommandOutput>)>;

    InstanceServer(QString socketPath, Executor execute, QObject *parent = nullptr);

    // Takes over the socket of a process that is gone; false when nothing can listen there.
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
