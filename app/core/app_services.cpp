#include "core/app_services.h"

#include "core/errors.h"
#include "core/platform/workbuddy_tools.h"
#include "core/utils/fs.h"

QCoro::Task<std::unique_ptr<AppServices>> AppServices::create()
{
    MacOSPaths paths = MacOSPaths::fromEnvironment();
    if (paths.home().isEmpty()) {
        throw StateError(QStringLiteral("无法读取用户目录。"));
    }
    co_return std::make_unique<AppServices>(std::move(paths));
}

AppServices::AppServices(MacOSPaths paths, Options options)
    : m_paths(std::move(paths)),
      m_authDocumentPath(Fs::join({m_paths.home(), QStringLiteral("Library"), QStringLiteral("Application Support"),
                                   QStringLiteral("WorkBuddyExtension"), QStringLiteral("Data"),
                                   QStringLiteral("Public"), QStringLiteral("auth"),
                                   QStringLiteral("workbuddy-desktop.info")})),
      m_workbuddyPaths(m_paths.workbuddyRoot()),
      m_secretStore(Fs::join({m_paths.appSupportDir(), QStringLiteral("secrets")})),
      m_crypto(m_secretStore),
      m_store(m_paths, m_crypto),
      m_identityResolver(m_workbuddyPaths),
      m_launcher(m_paths, options.processRunner ? std::move(options.processRunner) : defaultWorkBuddyProcess(),
                 options.quitDeadline, options.quitPollInterval),
      m_snapshots(m_workbuddyPaths),
      m_sessionSync(m_paths, m_workbuddyPaths),
      m_profileReader(m_workbuddyPaths),
      m_switchService(m_launcher, m_identityResolver, m_snapshots, m_store, m_sessionSync, m_profileReader,
                      m_authDocumentPath, m_workbuddyPaths.accountSnapshotFile(),
                      AccountSwitchService::defaultHostName(), options.switchWait)
{
}

AppServices::~AppServices() = default;

QCoro::Task<AccountSwitcherData> AppServices::load()
{
    co_return co_await data();
}

QCoro::Task<AccountSwitcherData> AppServices::deleteAccount(AccountProfile profile)
{
    co_await m_store.deleteAccount(profile.uid);
    co_return co_await data();
}

QCoro::Task<AccountSwitcherData> AppServices::switchTo(AccountProfile profile)
{
    // The credits refresh plugs in here; until then only credits fetched earlier count.
    const auto fresh = m_freshCredits.constFind(profile.uid);
    const bool haveFresh = fresh != m_freshCredits.cend();
    const std::optional<QString> editionType = haveFresh ? std::optional(fresh->editionType) : std::nullopt;
    const std::optional<double> credits = haveFresh ? std::optional(fresh->remaining) : profile.cachedCredits;

    const Result<SwitchOutcome> outcome = co_await m_switchService.switchTo(profile, editionType, credits);
    if (outcome.isErr()) {
        const QString detail = outcome.detail().value_or(QString());
        throw PlainError(detail.isEmpty() ? QStringLiteral("切换账号失败。") : detail);
    }
    co_return co_await data(profile.uid);
}

QCoro::Task<AccountSwitcherData> AppServices::data(std::optional<QString> currentUid)
{
    AccountSwitcherData result;
    result.accounts = co_await m_store.list();
    result.currentUid = currentUid ? currentUid : co_await m_identityResolver.currentUid();

    for (const AccountProfile &account : std::as_const(result.accounts)) {
        const auto fresh = m_freshCredits.constFind(account.uid);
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

    // Usage collection plugs in here; without a current account the statistics stay empty.
    result.statistics = UsageStatistics::empty();
    co_return result;
}
