#pragma once

#include "data/models/account_profile.h"
#include "data/models/usage_statistics.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

// What every facade operation hands to the accounts screen.
struct AccountSwitcherData {
    using Credits = QList<std::pair<QString, std::optional<double>>>;

    QList<AccountProfile> accounts;
    std::optional<QString> currentUid;
    // The signed-in account when it is not among accounts, as WorkBuddy's snapshot describes it.
    std::optional<AccountProfile> unsavedCurrent;
    // One entry per account, in the order of accounts.
    Credits credits;
    // Accounts whose figure the latest query in this run confirmed; the others' figures are
    // cached ones, possibly old.
    QSet<QString> freshUids;
    // Why a figure fetched in this run is not kept in the vault (one such reason), if any is not.
    std::optional<QString> creditsSaveError;
    UsageStatistics statistics;
    // False when the statistics were left to be read later (they can take a second to build).
    bool statisticsRead = true;

    [[nodiscard]] std::optional<double> creditsOf(const QString &uid) const
    {
        for (const auto &[key, value] : credits) {
            if (key == uid) {
                return value;
            }
        }
        return std::nullopt;
    }
};
