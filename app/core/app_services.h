#pragma once

#include "core/account_switcher_data.h"
#include "core/platform/macos_paths.h"
#include "data/models/account_profile.h"
#include "data/secure/account_store.h"
#include "data/secure/crypto_service.h"
#include "data/secure/file_secret_store.h"
#include "data/workbuddy/identity_resolver.h"
#include "data/workbuddy/workbuddy_paths.h"
#include "services/workbuddy_credits.h"
#include "services/workbuddy_usage_service.h"
#include "services/workbuddy_credits_service.h"
#include "services/workbuddy_oauth_service.h"

#include <QHash>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

// How the facade reaches the WorkBuddy web service; create() uses these defaults, tests
// point them at a stand-in.
struct WebServiceOptions {
    QUrl baseUrl = WorkBuddyDomain::defaultBaseUrl();
    WorkBuddyOAuthService::BrowserOpener openBrowser = WorkBuddyOAuthService::openWithDesktop;
    std::chrono::milliseconds pollInterval = WorkBuddyOAuthService::defaultPollInterval;
    std::chrono::milliseconds authTimeout = WorkBuddyOAuthService::defaultAuthTimeout;
    std::chrono::milliseconds creditsTimeout = WorkBuddyCreditsService::defaultTimeout;
    // Replaces the platform's TLS settings when given.
    std::optional<QSslConfiguration> tls;
};

// The composition root and the one facade the screens call. Owns every service for the
// life of the process; each operation returns fresh screen data or raises an AppError.
class AppServices {
public:
    // Reads HOME; fails with a state error when it is empty.
    static QCoro::Task<std::unique_ptr<AppServices>> create();

    explicit AppServices(MacOSPaths paths, WebServiceOptions web = {});
    AppServices(const AppServices &) = delete;
    AppServices &operator=(const AppServices &) = delete;
    ~AppServices();

    QCoro::Task<AccountSwitcherData> load();
    QCoro::Task<AccountSwitcherData> switchTo(AccountProfile profile);
    QCoro::Task<AccountSwitcherData> deleteAccount(AccountProfile profile);
    // Browser authorization of a new account, stored in the vault only once it succeeded.
    QCoro::Task<AccountSwitcherData> addAccount();
    // Refreshes every saved account's credits at once; failures keep the last known value.
    QCoro::Task<AccountSwitcherData> refreshCredits();
    // Never fails for a saved account: every failure leaves the known credits as they are.
    QCoro::Task<void> refreshAccountCredits(QString uid);

    [[nodiscard]] const MacOSPaths &paths() const { return m_paths; }
    [[nodiscard]] AccountStore &store() { return m_store; }
    [[nodiscard]] const QHash<QString, WorkBuddyCredits> &freshCredits() const { return m_freshCredits; }

private:
    QCoro::Task<AccountSwitcherData> data(std::optional<QString> currentUid = std::nullopt);

    MacOSPaths m_paths;
    QString m_authDocumentPath;
    WorkBuddyPaths m_workbuddyPaths;
    FileSecretStore m_secretStore;
    CryptoService m_crypto;
    AccountStore m_store;
    IdentityResolver m_identityResolver;
    WorkBuddyOAuthService m_oauthService;
    WorkBuddyCreditsService m_creditsService;
    WorkBuddyUsageService m_usageService;
    QHash<QString, WorkBuddyCredits> m_freshCredits;
};
