#pragma once

#include "facade/account_switcher_data.h"
#include "core/platform/macos_paths.h"
#include "core/platform/process_runner.h"
#include "data/models/account_profile.h"
#include "data/secure/account_store.h"
#include "data/secure/crypto_service.h"
#include "data/secure/file_secret_store.h"
#include "data/workbuddy/account_profile_reader.h"
#include "data/workbuddy/identity_resolver.h"
#include "data/workbuddy/workbuddy_paths.h"
#include "services/switching/account_switch_service.h"
#include "services/switching/auth_snapshot_service.h"
#include "services/switching/session_sync_service.h"
#include "services/switching/switch_progress.h"
#include "services/web/workbuddy_credits.h"
#include "services/usage/workbuddy_usage_service.h"
#include "services/web/workbuddy_credits_service.h"
#include "services/web/workbuddy_oauth_service.h"
#include "services/switching/workbuddy_launcher.h"

#include <QHash>
#include <QSet>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// What tests may replace; the defaults are the production wiring (an empty runner means
// the platform's own tools).
struct AppServicesOptions {
    // The WorkBuddy web service.
    QUrl baseUrl = WorkBuddyDomain::defaultBaseUrl();
    WorkBuddyOAuthService::BrowserOpener openBrowser = WorkBuddyOAuthService::openWithDesktop;
    std::chrono::milliseconds pollInterval = WorkBuddyOAuthService::defaultPollInterval;
    std::chrono::milliseconds authTimeout = WorkBuddyOAuthService::defaultAuthTimeout;
    std::chrono::milliseconds creditsTimeout = WorkBuddyCreditsService::defaultTimeout;
    // Replaces the platform's TLS settings when given.
    std::optional<QSslConfiguration> tls;
    // WorkBuddy's process and the switch.
    WorkBuddyProcess processRunner;
    std::chrono::milliseconds quitDeadline = WorkBuddyLauncher::defaultQuitDeadline;
    std::chrono::milliseconds quitPollInterval = WorkBuddyLauncher::defaultPollInterval;
    SwitchWait switchWait;
    // The key store; the vault's own secrets directory when not given.
    std::shared_ptr<SecretStore> secretStore;
};

// The one facade the screens and the commands call; the host builds it. Owns every service for
// the life of the process; each operation returns fresh screen data or raises an AppError.
class AppServices {
public:
    using Options = AppServicesOptions;

    // Reads HOME; fails with a state error (noHomeText) when it is empty.
    static QCoro::Task<std::unique_ptr<AppServices>> create(Options options = {});
    static QString noHomeText();

    explicit AppServices(MacOSPaths paths, Options options = {});
    AppServices(const AppServices &) = delete;
    AppServices &operator=(const AppServices &) = delete;
    ~AppServices();

    QCoro::Task<AccountSwitcherData> load();
    // As load(), without the usage statistics, which take the longest to read.
    QCoro::Task<AccountSwitcherData> accounts();
    QCoro::Task<AccountSwitcherData> deleteAccount(AccountProfile profile);
    // Browser authorization of a new account, stored in the vault only once it succeeded.
    QCoro::Task<AccountSwitcherData> addAccount();
    // Refreshes every saved account's credits at once; failures keep the last known value.
    // within, when given, bounds each query's wait instead of the configured timeout.
    QCoro::Task<AccountSwitcherData> refreshCredits(std::optional<std::chrono::milliseconds> within = std::nullopt);
    // Never fails for a saved account: every failure leaves the known credits as they are.
    QCoro::Task<void> refreshAccountCredits(QString uid,
                                            std::optional<std::chrono::milliseconds> within = std::nullopt);
    // Raises a plain error with the switch's detail when the switch fails; progress hears
    // each stage as it begins.
    QCoro::Task<AccountSwitcherData> switchTo(AccountProfile profile, SwitchProgress progress = {},
                                              UnsavedLeaving unsaved = UnsavedLeaving::refuse);
    // Saves the signed-in account that is not saved yet (AccountSwitchService::saveCurrent);
    // raises a plain error with the detail when it fails.
    QCoro::Task<AccountSwitcherData> saveCurrentAccount(SwitchProgress progress = {});
    // Starts WorkBuddy unless it runs already (a switch cut off may have left it stopped);
    // true when it was started.
    QCoro::Task<bool> startWorkBuddyIfStopped();
    // Told the address of each browser authorization as it is opened; may be empty.
    void setAddressObserver(std::function<void(const QUrl &)> observer) { m_addressObserver = std::move(observer); }

    [[nodiscard]] const MacOSPaths &paths() const { return m_paths; }
    [[nodiscard]] AccountStore &store() { return m_store; }
    [[nodiscard]] const AccountSwitchService &switchService() const { return m_switchService; }
    [[nodiscard]] const QHash<QString, WorkBuddyCredits> &freshCredits() const { return m_freshCredits; }

private:
    // The browser opener that tells the address observer first.
    WorkBuddyOAuthService::BrowserOpener observedOpener(WorkBuddyOAuthService::BrowserOpener open);
    QCoro::Task<AccountSwitcherData> data(std::optional<QString> currentUid = std::nullopt, bool withStatistics = true);

    MacOSPaths m_paths;
    QString m_authDocumentPath;
    WorkBuddyPaths m_workbuddyPaths;
    std::shared_ptr<SecretStore> m_secretStore;
    CryptoService m_crypto;
    AccountStore m_store;
    IdentityResolver m_identityResolver;
    WorkBuddyLauncher m_launcher;
    AuthSnapshotService m_snapshots;
    SessionSyncService m_sessionSync;
    AccountProfileReader m_profileReader;
    AccountSwitchService m_switchService;
    WorkBuddyOAuthService m_oauthService;
    WorkBuddyCreditsService m_creditsService;
    WorkBuddyUsageService m_usageService;
    QHash<QString, WorkBuddyCredits> m_freshCredits;
    // Accounts whose latest credits query failed: their figure is no longer fresh.
    QSet<QString> m_staleCredits;
    // Accounts whose latest fetched figure could not be kept in the vault, with the reason.
    QHash<QString, QString> m_creditsSaveErrors;
    std::function<void(const QUrl &)> m_addressObserver;
};
