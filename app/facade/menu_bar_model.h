#pragma once

#include "facade/account_menu.h"
#include "facade/low_credits_watch.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

class AccountSession;
class SettingsStore;

// What the menu bar shows and says: the accounts menu over the session the window shares,
// switches chosen there, and the notices its icon shows (the end of such a switch, and the
// warning before the current account's credits run out).
class MenuBarModel : public QObject {
    Q_OBJECT

public:
    MenuBarModel(AccountSession &session, SettingsStore &settings, QObject *parent = nullptr);

    // Empty until the first load has data.
    [[nodiscard]] const AccountMenu &menu() const { return m_menu; }
    [[nodiscard]] bool loaded() const { return m_loaded; }

    // Switches to the account; the end shows as a notice. Nothing happens for the current
    // account or while an operation runs, as the menu's entries show. When the signed-in
    // account is not saved, nothing switches here: switchQuestionNeeded asks the window to.
    void chooseAccount(const QString &uid);
    // Switches to the account with the most remaining credits, as the menu shows them.
    void chooseMostCredits();

    static QString switchedTitle();
    static QString switchFailedTitle();
    static QString lowCreditsTitle();

Q_SIGNALS:
    // Only when what the menu shows has changed, or the accounts were first read.
    void menuChanged();
    void noticeRequested(const QString &title, const QString &text, bool warning);
    // A switch to uid was chosen that would lose the signed-in account that is not saved:
    // the window asks what to do with it.
    void switchQuestionNeeded(const QString &uid);

private:
    void follow();
    QCoro::Task<void> switchFromMenu(QString uid);

    QPointer<AccountSession> m_session;
    QPointer<SettingsStore> m_settings;
    AccountMenu m_menu;
    bool m_loaded = false;
    LowCreditsWatch m_lowCredits;
};
