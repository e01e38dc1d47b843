#pragma once

#include "data/secure/settings_file.h"
#include "facade/account_switcher_data.h"

#include <QSet>
#include <QString>

#include <optional>

// Watches the current account's remaining credits and warns once each time they fall below
// the user's threshold: again only after they have risen to it and fallen below once more.
// Only a figure the latest query confirmed counts; an unknown or cached one changes nothing.
class LowCreditsWatch {
public:
    // The warning to show now, if this data brings one.
    std::optional<QString> observe(const AccountSwitcherData &data, const AppSettings &settings);

private:
    // Accounts below the threshold that were warned about already.
    QSet<QString> m_warned;
};
