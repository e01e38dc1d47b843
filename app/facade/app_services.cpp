#include "facade/app_services.h"

#include <QCoreApplication>

#include "core/log.h"
#include "core/errors.h"
#include "core/utils/clock.h"
#include "core/platform/workbuddy_tools.h"
#include "core/utils/fs.h"
#include "core/utils/jsonx.h"

QString AppServices::noHomeText()
{
    return QCoreApplication::translate("AppServices", "无法读取用户目录。");
}

QCoro::Task<std::unique_ptr<AppServices>> AppServices::create(Options options)
{
    MacOSPaths paths = MacOSPaths::fromEnvironment();
    if (paths.home().isEmpty()) {
        throw StateError(noHomeText());
    }
    co_return std::make_unique<AppServices>(std::move(paths), std::move(options));
}

AppServices::AppServices(MacOSPaths paths, Options options) :
    m_paths(std::move(paths)),
    m_authDocumentPath(Fs::join({m_paths.home(), QStringLiteral("Library"), QStringLiteral("Application Support"),
                                 QStringLiteral("WorkBuddyExtension"), QStringLiteral("Data"), QStringLiteral("Public"),
                                 QStringLiteral("auth"), QStringLiteral("workbuddy-desktop.info")})),
    m_workbuddyPaths(m_paths.workbuddyRoot()),
    m_secretStore(options.secretStore ? options.secretStore
                                      : std::make_shared<FileSecretStore>(
                                            Fs::join({m_paths.appSupportDir(), QStringLiteral("secrets")}))),
    m_crypto(*m_secretStore),
    m_store(m_paths, m_crypto),
    m_identityResolver(m_workbuddyPaths),
    m_launcher(m_paths, options.processRunner ? std::move(options.processRunner) : defaultWorkBuddyProcess(),
               options.quitDeadline, options.quitPollInterval),
    m_snapshots(m_workbuddyPaths),
    m_sessionSync(m_paths, m_workbuddyPaths),
    m_profileReader(m_workbuddyPaths),
    m_switchService(m_launcher, m_identityResolver, m_snapshots, m_store, m_sessionSync, m_profileReader,
                    m_authDocumentPath, m_workbuddyPaths.accountSnapshotFile(),
                    WorkBuddyDomain::hostOf(options.baseUrl), options.switchWait),
    m_oauthService(options.baseUrl, observedOpener(std::move(options.openBrowser)), options.pollInterval,
                   options.authTimeout, options.tls),
    m_creditsService(options.baseUrl, options.creditsTimeout, options.tls),
    m_usageService(m_workbuddyPaths)
{
}

AppServices::~AppServices() = default;

WorkBuddyOAuthService::BrowserOpener AppServices::observedOpener(WorkBuddyOAuthService::BrowserOpener open)
{
    // Not a coroutine: it hands back the opener's own task.
    return [this, open = std::move(open)](QUrl address) {
        if (m_addressObserver) {
            m_addressObserver(address);
        }
        return open(std::move(address));
    };
}

QCoro::Task<AccountSwitcherData> AppServices::load()
{
    co_return co_await data();
}

QCoro::Task<AccountSwitcherData> AppServices::accounts()
{
    co_return co_await data(std::nullopt, false);
}

QCoro::Task<AccountSwitcherData> AppServices::deleteAccount(AccountProfile profile)
{
    co_await m_store.deleteAccount(profile.uid);
    co_return co_await data();
}

QCoro::Task<AccountSwitcherData> AppServices::addAccount()
{
    const WorkBuddyAuthorization authorization = co_await m_oauthService.authorize();
    const Json *edition = JsonX::member(authorization.account, "editionType");

    AccountProfile profile;
    profile.uid = authorization.uid;
    profile.nickname = authorization.nickname.value_or(QString());
    profile.type = authorization.type;
    if (edition != nullptr && edition->is_string()) {
        profile.editionType = JsonX::str(edition);
    }
    profile.createdAt = Clock::nowMs();

    const Json document = authorization.sessionDocument();
    co_await m_store.saveAuthorized(profile, QString::fromUtf8(JsonX::encodeCompact(document.at("auth"))));
    co_await m_store.saveAuthDocument(profile.uid, QString::fromUtf8(JsonX::encodeCompact(document)));
    co_await m_store.saveAccountSnapshot(
        profile.uid, QString::fromUtf8(JsonX::encodeCompact(authorization.accountSnapshotDocument())));
    co_await refreshAccountCredits(profile.uid);
    co_return co_await data();
}

QCoro::Task<AccountSwitcherData> AppServices::refreshCredits(std::optional<std::chrono::milliseconds> within)
{
    const QList<AccountProfile> accounts = co_await m_store.list();
    // Tasks start running when called, so all queries are in flight before the first wait.
    std::vector<QCoro::Task<void>> refreshes;
    refreshes.reserve(std::size_t(accounts.size()));
    for (const AccountProfile &account : accounts) {
        refreshes.push_back(refreshAccountCredits(account.uid, within));
    }
    for (QCoro::Task<void> &refresh : refreshes) {
        co_await refresh;
    }
    co_return co_await data();
}

QCoro::Task<void> AppServices::refreshAccountCredits(QString uid, std::optional<std::chrono::milliseconds> within)
{
    // Until this query succeeds the account's figure counts as an old one.
    m_staleCredits.insert(uid);
    m_creditsSaveErrors.remove(uid);
    const std::optional<QString> authorized = co_await m_store.loadAuthorized(uid);
    if (!authorized) {
        co_return;
    }
    std::optional<double> fetched;
    try {
        const Json credentials = JsonX::decode(authorized->toUtf8());
        const Json *token = JsonX::member(credentials, "accessToken");
        const Json *domain = JsonX::member(credentials, "domain");
        if (domain != nullptr && !domain->is_null() && !domain->is_string()) {
            co_return;
        }
        if (token == nullptr || !token->is_string()) {
            co_return;
        }
        const std::optional<QString> domainText =
            domain != nullptr && domain->is_string() ? std::optional(JsonX::str(domain)) : std::nullopt;
        const WorkBuddyCredits credits = co_await m_creditsService.fetch(JsonX::str(token), uid, domainText, within);
        m_freshCredits.insert(uid, credits);
        m_staleCredits.remove(uid);
        fetched = credits.remaining;
    } catch (...) {
        // Background refresh: the screen keeps showing the last known value.
        qCInfo(lcWeb).noquote() << "credits of" << uid << "not refreshed:" << Log::currentErrorText();
    }
    if (!fetched) {
        co_return;
    }
    try {
        co_await m_store.saveCachedCredits(uid, *fetched);
    } catch (...) {
        // Shown as fresh but not kept: a caller that must keep it hears why (creditsSaveError).
        const QString reason = Log::currentErrorText();
        qCWarning(lcVault).noquote() << "credits of" << uid << "not kept:" << reason;
        m_creditsSaveErrors.insert(uid, reason);
    }
}

QCoro::Task<AccountSwitcherData> AppServices::switchTo(AccountProfile profile, SwitchProgress progress,
                                                       UnsavedLeaving unsaved)
{
    co_await refreshAccountCredits(profile.uid);
    const auto fresh = m_freshCredits.constFind(profile.uid);
    const bool haveFresh = fresh != m_freshCredits.cend();
    const std::optional<QString> editionType = haveFresh ? std::optional(fresh->editionType) : std::nullopt;
    const std::optional<double> credits = haveFresh ? std::optional(fresh->remaining) : profile.cachedCredits;

    const Result<SwitchOutcome> outcome =
        co_await m_switchService.switchTo(profile, editionType, credits, std::move(progress), unsaved);
    if (outcome.isErr()) {
        const QString detail = outcome.detail().value_or(QString());
        throw PlainError(detail.isEmpty() ? QCoreApplication::translate("AppServices", "切换账号失败。") : detail);
    }
    co_return co_await data(profile.uid);
}

QCoro::Task<AccountSwitcherData> AppServices::saveCurrentAccount(SwitchProgress progress)
{
    const Result<AccountProfile> saved = co_await m_switchService.saveCurrent(std::move(progress));
    if (saved.isErr()) {
        const QString detail = saved.detail().value_or(QString());
        throw PlainError(detail.isEmpty() ? QCoreApplication::translate("AppServices", "保存当前账号失败。") : detail);
    }
    co_await refreshAccountCredits(saved.value().uid);
    co_return co_await data(saved.value().uid);
}

QCoro::Task<bool> AppServices::startWorkBuddyIfStopped()
{
    const bool running = co_await m_launcher.isRunning();
    if (running) {
        co_return false;
    }
    co_await m_launcher.start();
    co_return true;
}

QCoro::Task<AccountSwitcherData> AppServices::data(std::optional<QString> currentUid, bool withStatistics)
{
    AccountSwitcherData result;
    result.accounts = co_await m_store.list();
    // Statements, not conditional expressions: GCC 12 frees the result of a co_await inside one.
    if (currentUid) {
        result.currentUid = std::move(currentUid);
    } else {
        result.currentUid = co_await m_identityResolver.currentUid();
    }

    for (const AccountProfile &account : std::as_const(result.accounts)) {
        const auto fresh = m_freshCredits.constFind(account.uid);
        if (fresh != m_freshCredits.cend() && !m_staleCredits.contains(account.uid)) {
            result.freshUids.insert(account.uid);
        }
        const auto saveError = m_creditsSaveErrors.constFind(account.uid);
        if (saveError != m_creditsSaveErrors.cend() && !result.creditsSaveError) {
            result.creditsSaveError = *saveError;
        }
        const std::optional<double> value =
            fresh != m_freshCredits.cend() ? std::optional(fresh->remaining) : account.cachedCredits;
        const auto existing = std::find_if(result.credits.begin(), result.credits.end(),
                                           [&account](const auto &entry) { return entry.first == account.uid; });
        if (existing != result.credits.end()) {
            existing->second = value;
        } else {
            result.credits.append({account.uid, value});
        }
    }

    if (result.currentUid &&
        std::none_of(result.accounts.cbegin(), result.accounts.cend(),
                     [&](const AccountProfile &account) { return account.uid == *result.currentUid; })) {
        AccountProfile unsaved;
        unsaved.uid = *result.currentUid;
        result.unsavedCurrent = co_await m_profileReader.read(*result.currentUid, std::move(unsaved));
    }

    // Without a current account the statistics stay empty and nothing is read.
    result.statistics = UsageStatistics::empty();
    result.statisticsRead = withStatistics || !result.currentUid;
    if (result.currentUid && withStatistics) {
        result.statistics = co_await m_usageService.read(*result.currentUid);
    }
    co_return result;
}
