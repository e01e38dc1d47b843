#pragma once

#include "data/workbuddy/workbuddy_paths.h"

#include <QtGlobal>

// A large WorkBuddy tree for the usage benchmarks: 10,000 sessions of one account (and 2,000
// of another) in workbuddy.db, about a million session-log lines over 400 days, and 100 MB
// of audit logs. The same seed makes the same tree every time.
namespace UsageTree {

// The account the sessions belong to.
inline constexpr const char *uid = "0d9f4a1c-6b2e-4c8d-9e7f-3a5b1c2d4e6f";

struct Size {
    qint64 sessionLogBytes = 0;
    qint64 auditBytes = 0;
    qint64 lines = 0;
    int logsWritten = 0;
};

Size write(const WorkBuddyPaths &paths);

} // namespace UsageTree
