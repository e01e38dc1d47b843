#pragma once

#include "commands/command_line.h"
#include "commands/command_output.h"
#include "facade/account_session.h"

#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

// Carries out one command against an account session, in this process or for a command
// line that reached the running app, and prints through its output.
class CommandRunner {
public:
    // How long --most-credits waits for each fresh figure before it takes the cached one.
    static constexpr std::chrono::milliseconds freshCreditsWait{4000};

    CommandRunner(AccountSession &session, std::shared_ptr<CommandOutput> output);

    // The exit code: exitSuccess, or exitFailure with the reason printed as an error. While
    // an operation of the session runs every command is refused; a command that writes to
    // the vault holds it throughout, so that it waits for another process's hold once.
    QCoro::Task<int> run(CommandLine command);
    // What a command reads when Tavrolin quits before it could be carried out.
    static QString quittingText();

private:
    // Which credits a listing of the accounts tells apart: none, or after a refresh the
    // figures it confirmed from those kept from before.
    enum class Credits { asSaved, refreshed };

    QCoro::Task<int> execute(CommandLine command);
    QCoro::Task<int> list(bool json);
    // Shows each stage of a switch or a save on standard error while it lives.
    class StageEcho {
    public:
        StageEcho(AccountSession &session, std::shared_ptr<CommandOutput> output);
        StageEcho(const StageEcho &) = delete;
        StageEcho &operator=(const StageEcho &) = delete;
        ~StageEcho();

    private:
        QMetaObject::Connection m_connection;
    };

    QCoro::Task<int> switchTo(QString name, UnsavedLeaving unsaved);
    QCoro::Task<int> switchToMostCredits(UnsavedLeaving unsaved);
    QCoro::Task<int> saveCurrent();
    QCoro::Task<int> credits(bool json);
    QCoro::Task<int> usage(bool json);
    QCoro::Task<int> add();
    QCoro::Task<int> switchToAccount(AccountProfile account, UnsavedLeaving unsaved);
    // Prints an operation's success text, or fails with its error.
    int finish(const AccountSession::Outcome &outcome) const;
    // The account asked for is the current one: WorkBuddy is started when it does not run.
    QCoro::Task<int> stayWith(AccountProfile account);
    // The session's data when it has some, else the accounts read afresh, with the usage
    // statistics (the slowest part) only when asked for.
    QCoro::Task<AccountSwitcherData> accounts(bool withStatistics = false);
    void printAccounts(const AccountSwitcherData &data, bool json, Credits credits) const;
    int fail(const QString &line) const;
    int fail(const QStringList &lines) const;
    // Raises a state error once the session is gone (the app is quitting).
    [[nodiscard]] AccountSession &session() const;

    QPointer<AccountSession> m_session;
    std::shared_ptr<CommandOutput> m_output;
};
