#pragma once

#include "facade/account_switcher_data.h"

#include <QList>
#include <QString>

// The accounts as a menu shows them (the menu bar's): one entry per saved account in the
// window's order, and whether "switch to the account with the most credits" can be chosen.
struct AccountMenuEntry {
    QString uid;
    // Display name and remaining credits, as the cards show them.
    QString text;
    bool current = false;
    // Nothing can be chosen while an operation runs; choosing the current account does nothing.
    bool enabled = false;

    bool operator==(const AccountMenuEntry &) const = default;
};

struct AccountMenu {
    QList<AccountMenuEntry> accounts;
    bool mostCreditsEnabled = false;

    bool operator==(const AccountMenu &) const = default;
};

AccountMenu accountMenu(const AccountSwitcherData &data, bool busy);
