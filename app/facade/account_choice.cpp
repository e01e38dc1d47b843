#include "facade/account_choice.h"

#include <cmath>

AccountMatch findAccount(const QList<AccountProfile> &accounts, const QString &name)
{
    const QString wanted = name.trimmed();
    for (const AccountProfile &account : accounts) {
        if (!wanted.isEmpty() && account.uid == wanted) {
            return {account, {}, false};
        }
    }
    QList<AccountProfile> matches;
    for (const AccountProfile &account : accounts) {
        const bool byPrefix = wanted.size() >= minimumUidPrefix && account.uid.startsWith(wanted);
        const bool byNickname = !wanted.isEmpty() && account.nickname.trimmed() == wanted;
        if (byPrefix || byNickname) {
            matches.append(account);
        }
    }
    if (matches.size() == 1) {
        return {matches.first(), {}, false};
    }
    if (matches.isEmpty()) {
        return {std::nullopt, accounts, false};
    }
    return {std::nullopt, matches, true};
}

std::optional<AccountProfile> mostCreditsAccount(const AccountSwitcherData &data)
{
    std::optional<AccountProfile> best;
    std::optional<double> bestCredits;
    for (const AccountProfile &account : data.accounts) {
        const std::optional<double> credits = data.creditsOf(account.uid);
        if (!credits || !std::isfinite(*credits)) {
            continue;
        }
        const bool current = data.currentUid == account.uid;
        if (!bestCredits || *credits > *bestCredits || (*credits == *bestCredits && current)) {
            best = account;
            bestCredits = credits;
        }
    }
    return best;
}
