#pragma once

#include "data/models/account_profile.h"
#include "data/workbuddy/workbuddy_paths.h"

#include <qcoro/qcorotask.h>

// Reads nickname, type and edition of the signed-in account from WorkBuddy's account
// snapshot, to refresh the saved profile of an account that is leaving.
class AccountProfileReader {
public:
    explicit AccountProfileReader(const WorkBuddyPaths &paths);

    // Never fails: without a matching snapshot, existing is returned with last use now.
    QCoro::Task<AccountProfile> read(QString uid, AccountProfile existing) const;

private:
    const WorkBuddyPaths &m_paths;
};
