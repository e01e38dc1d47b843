#pragma once

#include "facade/account_switcher_data.h"

#include <QList>
#include <QString>

#include <optional>

// Which saved account a name given by the user means.
struct AccountMatch {
    // The one account meant; none when the name is unknown or ambiguous.
    std::optional<AccountProfile> account;
    // When none is meant: the accounts the name could mean, or every account when it
    // matches none.
    QList<AccountProfile> candidates;
    // More than one account has the name.
    bool ambiguous = false;
};

// Shortest uid prefix that names an account.
inline constexpr qsizetype minimumUidPrefix = 6;

// An exact uid, else a uid prefix of at least six characters or an exact nickname, when
// only one account has it.
AccountMatch findAccount(const QList<AccountProfile> &accounts, const QString &name);

// The saved account with the most remaining credits, among those whose figure is known.
// The current account wins a tie; other ties go to the first in list order.
std::optional<AccountProfile> mostCreditsAccount(const AccountSwitcherData &data);
