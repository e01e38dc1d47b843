#include "core/app_services.h"

#include "core/errors.h"
#include "core/utils/fs.h"

QCoro::Task<std::unique_ptr<AppServices>> AppServices::create()
{
    MacOSPaths paths = MacOSPaths::fromEnvironment();
    if (paths.home().isEmpty()) {
        throw StateError(QStringLiteral("无法读取用户目录。"));
    }
    co_return std::make_unique<AppServices>(std::move(paths));
}

AppServices::AppServices(MacOSPaths paths)
    : m_paths(std::move(paths)),
      m_authDocumentPath(Fs::join({m_paths.home(), QStringLiteral("Library"), QStringLiteral("Application Support"),
                                   QStringLiteral("WorkBuddyExtension"), QStringLiteral("Data"),
                                   QStringLiteral("Public"), QStringLiteral("auth"),
                                   QStringLiteral("workbuddy-desktop.info")})),
      m_workbuddyPaths(m_paths.workbuddyRoot()),
      m_secretStore(Fs::join({m_paths.appSupportDir(), QStringLiteral("secrets")})),
      m_crypto(m_secretStore),
      m_store(m_paths, m_crypto),
      m_identityResolver(m_workbuddyPaths)
{
}

AppServices::~AppServices() = default;

QCoro::Task<AccountSwitcherData> AppServices::load()
{
    co_return co_await data();
}

QCoro::Task<AccountSwitcherData> AppServices::addAccount()
{
    throw PlainError(QStringLiteral("添加账号暂不可用。"));
    co_return co_await data();
}

QCoro::Task<AccountSwitcherData> AppServices::switchTo(AccountProfile)
{
    throw PlainError(QStringLiteral("切换账号失败。"));
    co_return co_await data();
}

QCoro::Task<AccountSwitcherData> AppServices::refreshCredits()
{
    co_return co_await data();
}

QCoro::Task<AccountSwitcherData> AppServices::deleteAccount(AccountProfile profile)
{
    co_await m_store.deleteAccount(profile.uid);
    co_return co_await data();
}

QCoro::Task<AccountSwitcherData> AppServices::data(std::optional<QString> currentUid)
{
    AccountSwitcherData result;
    result.accounts = co_await m_store.list();
    // GCC 12 destroys the result of a co_await inside ?: twice; keep it in an if.
    if (currentUid) {
        result.currentUid = std::move(currentUid);
    } else {
        result.currentUid = co_await m_identityResolver.currentUid();
    }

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
