#include "facade/account_session.h"

#include "core/errors.h"
#include "core/log.h"
#include "facade/account_texts.h"
#include "facade/app_services.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

QString finishedText(AccountSession::Operation operation, const std::optional<AccountProfile> &profile)
{
    switch (operation) {
    case AccountSession::Operation::add:
        return AccountTexts::addedText();
    case AccountSession::Operation::switchAccount:
        return AccountTexts::switchedText(*profile);
    case AccountSession::Operation::remove:
        return AccountTexts::deletedText(*profile);
    case AccountSession::Operation::saveCurrent:
        return AccountTexts::savedCurrentText(*profile);
    case AccountSession::Operation::load:
        break;
    }
    return {};
}

} // namespace

QString switchStageText(SwitchStage stage)
{
    switch (stage) {
    case SwitchStage::quittingWorkBuddy:
        return QCoreApplication::translate("AccountSession", "正在退出 WorkBuddy…");
    case SwitchStage::savingLeavingAccount:
        return QCoreApplication::translate("AccountSession", "正在保存当前账号…");
    case SwitchStage::handingOverSessions:
        return QCoreApplication::translate("AccountSession", "正在交接会话…");
    case SwitchStage::startingWorkBuddy:
        return QCoreApplication::translate("AccountSession", "正在启动 WorkBuddy…");
    case SwitchStage::waitingForWorkBuddy:
        return QCoreApplication::translate("AccountSession", "正在等待 WorkBuddy 完成登录…");
    }
    return {};
}

AccountSession::AccountSession(std::shared_ptr<AppServices> services, QObject *parent) :
    QObject(parent),
    m_services(std::move(services))
{
    const QPointer<AccountSession> self(this);
    m_services->setAddressObserver([self](const QUrl &address) {
        if (self) {
            Q_EMIT self->authorizationAddressOpened(address);
        }
    });
    m_refreshTimer.setInterval(refreshInterval);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] { refreshCredits(); });
}

AccountSession::~AccountSession()
{
    m_services->setAddressObserver({});
}

std::optional<AccountProfile> AccountSession::profileOf(const QString &uid) const
{
    if (m_data) {
        for (const AccountProfile &profile : m_data->accounts) {
            if (profile.uid == uid) {
                return profile;
            }
        }
    }
    return std::nullopt;
}

QString AccountSession::busyText()
{
    return QCoreApplication::translate("AccountSession", "另一项操作正在进行，请稍后再试。");
}

QCoro::Task<AccountSession::Outcome> AccountSession::load()
{
    return run(m_services, Operation::load, std::nullopt);
}

QCoro::Task<AccountSession::Outcome> AccountSession::addAccount()
{
    return run(m_services, Operation::add, std::nullopt);
}

QCoro::Task<AccountSession::Outcome> AccountSession::switchTo(QString uid, UnsavedLeaving unsaved)
{
    AccountProfile profile;
    profile.uid = std::move(uid);
    return run(m_services, Operation::switchAccount, profileOf(profile.uid).value_or(profile), unsaved);
}

QCoro::Task<AccountSession::Outcome> AccountSession::saveCurrentAccount()
{
    return run(m_services, Operation::saveCurrent, std::nullopt);
}

QCoro::Task<AccountSession::Outcome> AccountSession::deleteAccount(QString uid)
{
    AccountProfile profile;
    profile.uid = std::move(uid);
    return run(m_services, Operation::remove, profileOf(profile.uid).value_or(profile));
}

void AccountSession::startFollowing()
{
    if (!m_refreshTimer.isActive()) {
        m_refreshTimer.start();
        loadAndRefresh();
    }
}

QCoro::Task<void> AccountSession::loadAndRefresh()
{
    const QPointer<AccountSession> self(this);
    const Outcome loaded = co_await load();
    if (self && loaded.succeeded()) {
        co_await self->readStatistics();
    }
    if (self && loaded.succeeded()) {
        co_await self->refreshCredits();
    }
    if (self) {
        Q_EMIT self->caughtUp();
    }
}

QCoro::Task<void> AccountSession::readStatistics()
{
    const QPointer<AccountSession> self(this);
    const std::shared_ptr<AppServices> services = m_services;
    const quint64 epochBefore = m_dataEpoch;
    try {
        AccountSwitcherData data = co_await services->load();
        // Data shown meanwhile already has statistics; an operation that ended may have
        // changed what was read.
        if (self && !self->m_busy && self->m_dataEpoch == epochBefore) {
            self->setData(std::move(data));
        }
    } catch (...) {
        // The next credits refresh reads them again.
        qCWarning(lcUsage).noquote() << "usage statistics not read:" << Log::currentErrorText();
    }
}

QCoro::Task<AccountSession::Outcome> AccountSession::run(std::shared_ptr<AppServices> services, Operation operation,
                                                         std::optional<AccountProfile> profile, UnsavedLeaving unsaved)
{
    if (m_busy) {
        co_return Outcome{std::nullopt, busyText()};
    }
    const QPointer<AccountSession> self(this);
    m_busy = operation;
    if (operation == Operation::switchAccount) {
        m_busyUid = profile->uid;
    }
    Q_EMIT busyChanged();
    Q_EMIT operationStarted(operation);

    Outcome outcome;
    std::optional<AccountSwitcherData> result;
    try {
        if (profile && !profileOf(profile->uid)) {
            // Named by uid before this session read the vault: the switch writes the saved name.
            profile = co_await savedProfile(services, *profile);
        }
        result = co_await perform(services, operation, profile, unsaved);
    } catch (const std::exception &error) {
        outcome.errorText = AccountTexts::bannerErrorText(errorText(error));
        qCWarning(lcUi).noquote() << "shown to the user:" << *outcome.errorText;
    }
    if (!self) {
        co_return outcome;
    }
    if (result) {
        // The account saved is the current one of the fresh data.
        if (operation == Operation::saveCurrent) {
            profile = savedCurrentOf(*result);
        }
        // A switch or delete by uid alone names the account as the fresh data does.
        if (profile) {
            for (const AccountProfile &account : result->accounts) {
                if (account.uid == profile->uid) {
                    profile = account;
                }
            }
        }
        outcome.successText = finishedText(operation, profile);
        setData(std::move(*result));
    }
    m_busy.reset();
    m_busyUid.reset();
    ++m_dataEpoch;
    Q_EMIT busyChanged();
    Q_EMIT operationFinished(operation, outcome.successText.value_or(QString()), outcome.errorText.value_or(QString()));
    co_return outcome;
}

QCoro::Task<AccountProfile> AccountSession::savedProfile(std::shared_ptr<AppServices> services, AccountProfile profile)
{
    const QList<AccountProfile> saved = co_await services->store().list();
    for (const AccountProfile &account : saved) {
        if (account.uid == profile.uid) {
            co_return account;
        }
    }
    co_return profile;
}

SwitchProgress AccountSession::progressReporter()
{
    const QPointer<AccountSession> self(this);
    return [self](SwitchStage stage) {
        if (self) {
            Q_EMIT self->switchProgress(switchStageText(stage));
        }
    };
}

AccountProfile AccountSession::savedCurrentOf(const AccountSwitcherData &data)
{
    AccountProfile profile;
    profile.uid = data.currentUid.value_or(QString());
    return profile;
}

QCoro::Task<AccountSwitcherData> AccountSession::perform(std::shared_ptr<AppServices> services, Operation operation,
                                                         std::optional<AccountProfile> profile, UnsavedLeaving unsaved)
{
    switch (operation) {
    case Operation::load:
        // The cards show at once; the statistics follow (readStatistics).
        co_return co_await services->accounts();
    case Operation::add:
        co_return co_await services->addAccount();
    case Operation::switchAccount:
        co_return co_await services->switchTo(*profile, progressReporter(), unsaved);
    case Operation::saveCurrent:
        co_return co_await services->saveCurrentAccount(progressReporter());
    case Operation::remove:
        co_return co_await services->deleteAccount(*profile);
    }
    throw StateError(QCoreApplication::translate("AccountSession", "未知的操作。"));
}

QCoro::Task<void> AccountSession::refreshCredits(std::optional<std::chrono::milliseconds> within)
{
    const QPointer<AccountSession> self(this);
    const std::shared_ptr<AppServices> services = m_services;
    try {
        AccountSwitcherData data = co_await services->refreshCredits(within);
        if (self) {
            self->setData(std::move(data));
        }
    } catch (...) {
        // The next refresh tries again; the figures shown stay as they were.
        qCInfo(lcWeb).noquote() << "credits refresh failed:" << Log::currentErrorText();
    }
}

void AccountSession::setData(AccountSwitcherData data)
{
    m_data = std::move(data);
    ++m_dataEpoch;
    Q_EMIT dataChanged();
}
