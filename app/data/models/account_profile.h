#pragma once

#include "core/utils/jsonx.h"

#include <QString>

#include <optional>

// Metadata of one saved account as kept in the vault's index.
struct AccountProfile {
    QString uid;
    QString nickname;
    std::optional<QString> type;
    std::optional<QString> editionType;
    qint64 createdAt = 0;
    std::optional<qint64> lastUsedAt;
    std::optional<double> cachedCredits;

    // Tolerant member-by-member reading; never fails.
    static AccountProfile fromJson(const Json &map);
    [[nodiscard]] Json toJson() const;
    // Arguments that are none keep the current value.
    [[nodiscard]] AccountProfile copyWith(std::optional<qint64> newLastUsedAt,
                                          std::optional<double> newCachedCredits = std::nullopt) const;

    bool operator==(const AccountProfile &) const = default;
};
