#pragma once

// The accounts of the demo (scripts/run.sh --demo): the seed saves them, the demo web
// service answers for them.

#include <nlohmann/json.hpp>

#include <QList>
#include <QString>

struct DemoAccount {
    QString uid;
    QString nickname;
    QString type;
    QString editionType;
    double credits = 0;
};

namespace DemoAccounts {

// The saved accounts; WorkBuddy is signed in as the first.
inline QList<DemoAccount> seeded()
{
    return {
        {QStringLiteral("7f3a91c2-5d1e-4b8a-9c3f-2a6e8d4b1c07"), QStringLiteral("林晓"), QStringLiteral("personal"),
         QStringLiteral("pro"), 1234.5},
        {QStringLiteral("2b8e44d0-9a7c-4e1f-8d2b-6c5a3e9f0b18"), QString(), QStringLiteral("team"),
         QStringLiteral("free"), 86},
    };
}

// The one access token the demo service hands out and accepts for an account.
inline QString tokenOf(const QString &uid)
{
    return QStringLiteral("demo-token-") + uid;
}

// The authorization document the vault keeps for an account, as a browser authorization
// leaves it.
inline QString credentialOf(const QString &uid)
{
    const nlohmann::ordered_json credential = {{"accessToken", tokenOf(uid).toStdString()}, {"tokenType", "Bearer"}};
    return QString::fromStdString(credential.dump());
}

} // namespace DemoAccounts
