#include "ui/account_switcher_model.h"

#include "facade/app_services.h"
#include "core/log.h"
#include "core/errors.h"
#include "ui/account_display.h"
#include "ui/usage_statistics_view.h"

AccountSwitcherModel::AccountSwitcherModel(QObject *parent) : QObject(parent)
{
    m_refreshTimer.setInterval(refreshIntervalMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, &AccountSwitcherModel::refreshCredits);
}

AccountSwitcherModel::~AccountSwitcherModel() = default;

void AccountSwitcherModel::setStartup(AppStartup *startup)
{
    if (m_startup == startup) {
        return;
    }
    if (m_startup) {
        disconnect(m_startup, nullptr, this, nullptr);
    }
    m_startup = startup;
    if (m_startup) {
        connect(m_startup, &AppStartup::statusChanged, this, &AccountSwitcherModel::start);
    }
    Q_EMIT startupChanged();
    start();
}

void AccountSwitcherModel::componentComplete()
{
    m_complete = true;
    start();
}

QVariant AccountSwitcherModel::statistics() const
{
    return QVariant::fromValue(m_data ? m_data->statistics : UsageStatistics::empty());
}

void AccountSwitcherModel::setSection(const QString &section)
{
    if (section != m_section && (section == QStringLiteral("accounts") || section == QStringLiteral("statistics"))) {
        m_section = section;
        Q_EMIT sectionChanged();
    }
}

void AccountSwitcherModel::start()
{
    if (m_started || !m_complete || !m_startup || !m_startup->services()) {
        return;
    }
    m_started = true;
    m_refreshTimer.start();
    run(m_startup->services(), Action::load, std::nullopt, std::nullopt, std::nullopt);
}

void AccountSwitcherModel::addAccount()
{
    if (!m_busy && m_started) {
        run(m_startup->services(), Action::add, std::nullopt, QStringLiteral("账号已添加"), std::nullopt);
    }
}

void AccountSwitcherModel::switchTo(const QString &uid)
{
    const auto profile = profileOf(uid);
    if (!m_busy && m_started && profile) {
        run(m_startup->services(), Action::switchAccount, profile,
            QStringLiteral("已切换到 ") + AccountDisplay::displayName(*profile), uid);
    }
}

void AccountSwitcherModel::deleteAccount(const QString &uid)
{
    const auto profile = profileOf(uid);
    if (!m_busy && m_started && profile) {
        run(m_startup->services(), Action::remove, profile,
            QStringLiteral("已删除 ") + AccountDisplay::displayName(*profile), std::nullopt);
    }
}

void AccountSwitcherModel::clearError()
{
    if (m_errorText) {
        m_errorText.reset();
        Q_EMIT bannersChanged();
    }
}

void AccountSwitcherModel::clearSuccess()
{
    if (m_successText) {
        m_successText.reset();
        Q_EMIT bannersChanged();
    }
}

void AccountSwitcherModel::refreshCredits()
{
    if (m_started) {
        refresh(m_startup->services());
    }
}

std::optional<AccountProfile> AccountSwitcherModel::profileOf(const QString &uid) const
{
    if (!m_data) {
        return std::nullopt;
    }
    for (const AccountProfile &profile : m_data->accounts) {
        if (profile.uid == uid) {
            return profile;
        }
    }
    return std::nullopt;
}

void AccountSwitcherModel::setData(AccountSwitcherData data)
{
    m_accounts.update(accountCards(data));
    m_data = std::move(data);
    Q_EMIT dataChanged();
}

QCoro::Task<void> AccountSwitcherModel::run(std::shared_ptr<AppServices> services, Action action,
                                            std::optional<AccountProfile> profile, std::optional<QString> successText,
                                            std::optional<QString> busyUid)
{
    const QPointer<AccountSwitcherModel> self(this);
    m_busy = true;
    m_busyUid = busyUid;
    m_errorText.reset();
    m_successText.reset();
    Q_EMIT busyChanged();
    Q_EMIT bannersChanged();

    std::optional<AccountSwitcherData> result;
    std::optional<QString> failure;
    try {
        switch (action) {
        case Action::load:
            result = co_await services->load();
            break;
        case Action::add:
            result = co_await services->addAccount();
            break;
        case Action::switchAccount:
            result = co_await services->switchTo(*profile);
            break;
        case Action::remove:
            result = co_await services->deleteAccount(*profile);
            break;
        }
    } catch (const std::exception &error) {
        failure = AccountDisplay::bannerErrorText(::errorText(error));
        qCWarning(lcUi).noquote() << "shown to the user:" << *failure;
    }
    if (!self) {
        co_return;
    }
    if (result) {
        setData(std::move(*result));
        m_successText = successText;
    } else {
        m_errorText = failure;
    }
    m_busy = false;
    m_busyUid.reset();
    Q_EMIT bannersChanged();
    Q_EMIT busyChanged();
    if (result && action == Action::load) {
        refresh(std::move(services));
    }
}

QCoro::Task<void> AccountSwitcherModel::refresh(std::shared_ptr<AppServices> services)
{
    const QPointer<AccountSwitcherModel> self(this);
    try {
        AccountSwitcherData data = co_await services->refreshCredits();
        if (self) {
            setData(std::move(data));
        }
    } catch (const std::exception &) {
        // The periodic refresh fails silently; the next one tries again.
    }
}
