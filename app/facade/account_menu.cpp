#include "facade/account_menu.h"

#include "facade/account_choice.h"
#include "facade/account_texts.h"

AccountMenu accountMenu(const AccountSwitcherData &data, bool busy)
{
    AccountMenu menu;
    for (const AccountProfile &account : data.accounts) {
        AccountMenuEntry entry;
        entry.uid = account.uid;
        entry.text = AccountTexts::displayName(account) + QStringLiteral("    ") +
                     AccountTexts::creditsText(data.creditsOf(account.uid));
        entry.current = data.currentUid == account.uid;
        entry.enabled = !busy;
        menu.accounts.append(std::move(entry));
    }
    const std::optional<AccountProfile> best = mostCreditsAccount(data);
    menu.mostCreditsEnabled = !busy && best && best->uid != data.currentUid;
    return menu;
}
