#pragma once

#include "facade/account_switcher_data.h"
#include "services/switching/switch_progress.h"
#include "services/switching/unsaved_leaving.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class AppServices;

// The accounts as this process knows them and the one user operation that may run at a
// time. The window, the menu bar and the command line all act through one session, so
// they show the same data and a second switch never starts while one runs.
class AccountSession : public QObject {
    Q_OBJECT

public:
    enum class Operation { load, add, switchAccount, remove, saveCurrent };
    Q_ENUM(Operation)

    // How an operation ended: exactly one of the texts is set.
    struct Outcome {
        std::optional<QString> successText;
        std::optional<QString> errorText;
        [[nodiscard]] bool succeeded() const { return !errorText.has_value(); }
    };

    static constexpr std::chrono::milliseconds refreshInterval{5000};

    explicit AccountSession(std::shared_ptr<AppServices> services, QObject *parent = nullptr);
    ~AccountSession() override;

    [[nodiscard]] const std::optional<AccountSwitcherData> &data() const { return m_data; }
    [[nodiscard]] bool busy() const { return m_busy.has_value(); }
    [[nodiscard]] std::optional<Operation> runningOperation() const { return m_busy; }
    // The account a running switch goes to.
    [[nodiscard]] std::optional<QString> busyUid() const { return m_busyUid; }
    [[nodiscard]] std::shared_ptr<AppServices> services() const { return m_services; }
    [[nodiscard]] std::optional<AccountProfile> profileOf(const QString &uid) const;

    // User operations; while one runs, another ends at once with busyText().
    QCoro::Task<Outcome> load();
    QCoro::Task<Outcome> addAccount();
    // unsaved says what happens to a signed-in account that is not saved; refused, the
    // outcome's error is AccountSwitchService::unsavedCurrentText().
    QCoro::Task<Outcome> switchTo(QString uid, UnsavedLeaving unsaved = UnsavedLeaving::refuse);
    // Saves the signed-in account that is not saved yet.
    QCoro::Task<Outcome> saveCurrentAccount();
    QCoro::Task<Outcome> deleteAccount(QString uid);
    static QString busyText();

    // Refreshes every account's credits beside the user's operation; within bounds each
    // query's wait when given. Failures keep the last known figures.
    QCoro::Task<void> refreshCredits(std::optional<std::chrono::milliseconds> within = std::nullopt);
    // Loads the accounts, then the usage statistics, then refreshes the credits every
    // refreshInterval for as long as the session lives.
    void startFollowing();

Q_SIGNALS:
    void dataChanged();
    void busyChanged();
    void operationStarted(AccountSession::Operation operation);
    void operationFinished(AccountSession::Operation operation, const QString &successText, const QString &errorText);
    // The start of startFollowing() is over: the accounts, their statistics and their first
    // credits were read, or failed to be.
    void caughtUp();
    // A running switch has reached a stage, in the words the user reads.
    void switchProgress(const QString &stageText);
    // The browser authorization of an account being added opened this address.
    void authorizationAddressOpened(const QUrl &address);

private:
    QCoro::Task<Outcome> run(std::shared_ptr<AppServices> services, Operation operation,
                             std::optional<AccountProfile> profile, UnsavedLeaving unsaved = UnsavedLeaving::refuse);
    QCoro::Task<AccountSwitcherData> perform(std::shared_ptr<AppServices> services, Operation operation,
                                             std::optional<AccountProfile> profile, UnsavedLeaving unsaved);
    QCoro::Task<void> loadAndRefresh();
    // The current account's usage statistics, after a load that left them out.
    QCoro::Task<void> readStatistics();
    // Tells switchProgress each stage of a switch or a save, while this session lives.
    SwitchProgress progressReporter();
    // The account a save of the current one stored, by uid (the fresh data names it).
    static AccountProfile savedCurrentOf(const AccountSwitcherData &data);
    // The vault's profile of the account, or the one given when the vault has none.
    static QCoro::Task<AccountProfile> savedProfile(std::shared_ptr<AppServices> services, AccountProfile profile);
    void setData(AccountSwitcherData data);

    std::shared_ptr<AppServices> m_services;
    std::optional<AccountSwitcherData> m_data;
    std::optional<Operation> m_busy;
    std::optional<QString> m_busyUid;
    // Moves on whenever data is shown or an operation ends: a read begun before is outdated.
    quint64 m_dataEpoch = 0;
    QTimer m_refreshTimer;
};

// The words a switch's stage reads as.
QString switchStageText(SwitchStage stage);
