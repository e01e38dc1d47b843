#include "facade/menu_bar_model.h"

#include "facade/account_choice.h"
#include "facade/account_session.h"
#include "facade/settings_store.h"

#include <algorithm>

MenuBarModel::MenuBarModel(AccountSession &session, SettingsStore &settings, QObject *parent) :
    QObject(parent),
    m_session(&session),
    m_settings(&settings)
{
    connect(&session, &AccountSession::dataChanged, this, &MenuBarModel::follow);
    connect(&session, &AccountSession::busyChanged, this, &MenuBarModel::follow);
    follow();
}

QString MenuBarModel::switchedTitle()
{
    return tr("已切换账号");
}

QString MenuBarModel::switchFailedTitle()
{
    return tr("切换失败");
}

QString MenuBarModel::lowCreditsTitle()
{
    return tr("剩余积分不多了");
}

void MenuBarModel::follow()
{
    if (!m_session || !m_session->data()) {
        return;
    }
    const AccountSwitcherData &data = *m_session->data();
    AccountMenu menu = accountMenu(data, m_session->busy());
    if (menu != m_menu || !m_loaded) {
        m_menu = std::move(menu);
        m_loaded = true;
        Q_EMIT menuChanged();
    }
    if (m_settings) {
        if (const std::optional<QString> warning = m_lowCredits.observe(data, m_settings->settings())) {
            Q_EMIT noticeRequested(lowCreditsTitle(), *warning, true);
        }
    }
}

void MenuBarModel::chooseAccount(const QString &uid)
{
    const auto chosen = std::find_if(m_menu.accounts.cbegin(), m_menu.accounts.cend(),
                                     [&uid](const AccountMenuEntry &entry) { return entry.uid == uid; });
    if (chosen == m_menu.accounts.cend() || !chosen->enabled || chosen->current) {
        return;
    }
    if (m_session && m_session->data() && m_session->data()->unsavedCurrent) {
        Q_EMIT switchQuestionNeeded(uid);
    } else {
        switchFromMenu(uid);
    }
}

void MenuBarModel::chooseMostCredits()
{
    if (!m_session || !m_session->data() || !m_menu.mostCreditsEnabled) {
        return;
    }
    if (const std::optional<AccountProfile> best = mostCreditsAccount(*m_session->data())) {
        chooseAccount(best->uid);
    }
}

QCoro::Task<void> MenuBarModel::switchFromMenu(QString uid)
{
    const QPointer<MenuBarModel> self(this);
    const QPointer<AccountSession> session = m_session;
    QCoro::Task<AccountSession::Outcome> switching = session->switchTo(std::move(uid));
    const AccountSession::Outcome outcome = co_await std::move(switching);
    if (!self) {
        co_return;
    }
    if (outcome.succeeded()) {
        Q_EMIT self->noticeRequested(switchedTitle(), outcome.successText.value_or(QString()), false);
    } else {
        Q_EMIT self->noticeRequested(switchFailedTitle(), outcome.errorText.value_or(QString()), true);
    }
}
