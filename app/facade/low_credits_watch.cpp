#include "facade/low_credits_watch.h"

#include "facade/account_choice.h"
#include "facade/account_texts.h"

#include <QCoreApplication>
#include <cmath>

std::optional<QString> LowCreditsWatch::observe(const AccountSwitcherData &data, const AppSettings &settings)
{
    if (!data.currentUid || !data.freshUids.contains(*data.currentUid)) {
        return std::nullopt;
    }
    const QString &uid = *data.currentUid;
    const std::optional<double> credits = data.creditsOf(uid);
    if (!credits || !std::isfinite(*credits)) {
        return std::nullopt;
    }
    if (*credits >= settings.lowCreditsThreshold) {
        m_warned.remove(uid);
        return std::nullopt;
    }
    if (!settings.lowCreditsWarning || m_warned.contains(uid)) {
        return std::nullopt;
    }
    m_warned.insert(uid);

    QString name = uid;
    for (const AccountProfile &account : data.accounts) {
        if (account.uid == uid) {
            name = AccountTexts::displayName(account);
        }
    }
    QString text =
        QCoreApplication::translate("LowCreditsWatch", "“%1”的剩余积分只有 %2，已低于 %3。")
            .arg(name, AccountTexts::creditsText(credits), AccountTexts::creditsText(settings.lowCreditsThreshold));
    const std::optional<AccountProfile> best = mostCreditsAccount(data);
    if (best && best->uid != uid) {
        text += QCoreApplication::translate("LowCreditsWatch", "积分最多的账号是“%1”（%2）。")
                    .arg(AccountTexts::displayName(*best), AccountTexts::creditsText(data.creditsOf(best->uid)));
    }
    return text;
}
