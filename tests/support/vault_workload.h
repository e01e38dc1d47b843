#pragma once

// What vault_lock_driver writes into a vault and vault_lock_test expects to find there.

#include "data/models/account_profile.h"

#include <QString>

namespace VaultWorkload {

// Each writer has its own saved accounts; round r goes to account r % accountsPerWriter
// and gives it r + 1 credits, so every account's credits only grow.
inline constexpr int accountsPerWriter = 4;

inline QString uidOf(const QString &writer, int account)
{
    return writer + u'-' + QString::number(account);
}

// The account a writer adds halfway through its rounds.
inline QString addedUid(const QString &writer)
{
    return writer + QStringLiteral("-added");
}

inline QString credentialOf(const QString &uid)
{
    return QStringLiteral(R"({"accessToken":"tok-%1"})").arg(uid);
}

inline AccountProfile profileOf(const QString &uid)
{
    AccountProfile profile;
    profile.uid = uid;
    profile.nickname = QStringLiteral("n-") + uid;
    profile.createdAt = 1;
    return profile;
}

// The credits an account holds after all rounds (rounds > account).
inline double finalCredits(int rounds, int account)
{
    const int lastRound = account + (rounds - 1 - account) / accountsPerWriter * accountsPerWriter;
    return lastRound + 1;
}

} // namespace VaultWorkload
