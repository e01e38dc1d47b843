#include "ui/account_switcher_model.h"

#include "ui/account_display.h"
#include "ui/usage_statistics_view.h"

AccountSwitcherModel::AccountSwitcherModel(QObject *parent) : QObject(parent) {}

AccountSwitcherModel::~AccountSwitcherModel() = default;

void AccountSwitcherModel::setStartup(AppStartup *startup)
{
    if (followStartup(m_startup, startup, this, &AccountSwitcherModel::start)) {
        Q_EMIT startupChanged();
        start();
    }
}

void AccountSwitcherModel::componentComplete()
{
    m_complete = true;
    start();
}

QVariant AccountSwitcherModel::statistics() const
{
    const bool known = m_session && m_session->data();
    return QVariant::fromValue(known ? m_session->data()->statistics : UsageStatistics::empty());
}

void AccountSwitcherModel::setSection(const QString &section)
{
    static const QStringList sections{QStringLiteral("accounts"), QStringLiteral("statistics"),
                                      QStringLiteral("settings")};
    if (section != m_section && sections.contains(section)) {
        m_section = section;
        Q_EMIT sectionChanged();
    }
}

QString AccountSwitcherModel::busyUid() const
{
    return m_session ? m_session->busyUid().value_or(QString()) : QString();
}

bool AccountSwitcherModel::saving() const
{
    return m_session && m_session->runningOperation() == AccountSession::Operation::saveCurrent;
}

QString AccountSwitcherModel::unsavedLabel()
{
    return AccountTexts::unsavedCurrentLabel();
}

QString AccountSwitcherModel::saveText()
{
    return tr("保存");
}

QString AccountSwitcherModel::savingText()
{
    return tr("保存中");
}

QString AccountSwitcherModel::questionTitle()
{
    return tr("保存当前账号？");
}

QString AccountSwitcherModel::questionText(const QString &leaving, const QString &target)
{
    return tr("WorkBuddy 当前登录的“%1”还没有保存到 Tavrolin。不保存就切换到“%2”，它的登录态会丢失。")
        .arg(leaving, target);
}

QString AccountSwitcherModel::saveAndSwitchText()
{
    return tr("保存后切换");
}

QString AccountSwitcherModel::discardAndSwitchText()
{
    return tr("不保存，直接切换");
}

QString AccountSwitcherModel::cancelText()
{
    return tr("取消");
}

void AccountSwitcherModel::start()
{
    if (m_session || !m_complete || !m_startup || !m_startup->session()) {
        return;
    }
    m_session = m_startup->session();
    connect(m_session, &AccountSession::dataChanged, this, &AccountSwitcherModel::showData);
    connect(m_session, &AccountSession::busyChanged, this, &AccountSwitcherModel::busyChanged);
    connect(m_session, &AccountSession::operationStarted, this, &AccountSwitcherModel::clearBanners);
    connect(m_session, &AccountSession::operationFinished, this,
            [this](AccountSession::Operation, const QString &successText, const QString &errorText) {
                showOutcome(successText, errorText);
            });
    if (m_session->data()) {
        showData();
    }
    m_session->startFollowing();
}

AccountSession *AccountSwitcherModel::idleSessionFor(const QString &uid) const
{
    if (!m_session || m_session->busy()) {
        return nullptr;
    }
    return uid.isEmpty() || m_session->profileOf(uid) ? m_session.data() : nullptr;
}

void AccountSwitcherModel::addAccount()
{
    if (AccountSession *session = idleSessionFor({})) {
        session->addAccount();
    }
}

void AccountSwitcherModel::saveCurrentAccount()
{
    if (AccountSession *session = idleSessionFor({}); session && hasUnsavedCurrent()) {
        session->saveCurrentAccount();
    }
}

void AccountSwitcherModel::switchTo(const QString &uid)
{
    AccountSession *session = idleSessionFor(uid);
    if (!session || uid.isEmpty()) {
        return;
    }
    if (const std::optional<AccountProfile> leaving = unsavedCurrent()) {
        const QString target = AccountDisplay::displayName(*session->profileOf(uid));
        Q_EMIT switchQuestionAsked(uid, questionText(AccountDisplay::displayName(*leaving), target));
        return;
    }
    // Nothing signed in is left unsaved, so refusing it changes nothing.
    session->switchTo(uid, UnsavedLeaving::refuse);
}

void AccountSwitcherModel::switchLeavingUnsaved(const QString &uid, bool save)
{
    if (AccountSession *session = idleSessionFor(uid); session && !uid.isEmpty()) {
        session->switchTo(uid, save ? UnsavedLeaving::save : UnsavedLeaving::discard);
    }
}

void AccountSwitcherModel::deleteAccount(const QString &uid)
{
    if (AccountSession *session = idleSessionFor(uid); session && !uid.isEmpty()) {
        session->deleteAccount(uid);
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
    if (m_session) {
        m_session->refreshCredits();
    }
}

std::optional<AccountProfile> AccountSwitcherModel::unsavedCurrent() const
{
    return m_session && m_session->data() ? m_session->data()->unsavedCurrent : std::nullopt;
}

void AccountSwitcherModel::showData()
{
    if (const std::optional<AccountSwitcherData> &data = m_session->data()) {
        m_accounts.update(accountCards(*data));
        m_unsavedAccount.update(unsavedAccountCards(*data));
    }
    Q_EMIT dataChanged();
}

void AccountSwitcherModel::clearBanners()
{
    m_errorText.reset();
    m_successText.reset();
    Q_EMIT bannersChanged();
}

void AccountSwitcherModel::showOutcome(const QString &successText, const QString &errorText)
{
    m_successText = successText.isEmpty() ? std::nullopt : std::optional(successText);
    m_errorText = errorText.isEmpty() ? std::nullopt : std::optional(errorText);
    Q_EMIT bannersChanged();
}
