#pragma once

#include "core/utils/file_stamp.h"
#include "data/models/usage_statistics.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// WorkBuddy's database as the usage build reads it: the usage rows of one account.
namespace UsageBuild {

struct SessionUsage {
    QByteArray sessionId;
    qint64 used = 0;
    UsageTime updatedAt = 0;
};

// A credit amount as stored; its time depends on now, since a version-7 time is accepted
// only up to one day after now.
struct CreditEvent {
    std::string requestId;
    double credits = 0.0;
    UsageTime fallbackTime = 0;
    std::optional<qint64> uuidMillis; // the version-7 time, when well-formed and from 2020 on
};

// The latest version-7 time accepted at now.
qint64 uuidLimitMillis(UsageTime now);
// The time a version-7 UUID request id carries (hyphens ignored), when well-formed and from 2020 on.
std::optional<qint64> uuidV7Millis(std::string_view requestId);

// The usage rows of one account and the credits their credit_json lists.
struct DatabaseRows {
    std::vector<SessionUsage> sessions;
    std::vector<CreditEvent> credits;
    std::vector<qint64> uuidMillisAscending; // of all credits, to count those accepted at a time

    [[nodiscard]] bool acceptsUuid(const CreditEvent &event, qint64 limitMillis) const
    {
        return event.uuidMillis && *event.uuidMillis <= limitMillis;
    }
    [[nodiscard]] size_t acceptedUuidCount(qint64 limitMillis) const
    {
        return size_t(std::upper_bound(uuidMillisAscending.begin(), uuidMillisAscending.end(), limitMillis) -
                      uuidMillisAscending.begin());
    }
};

// The rows of one uid and the stamps of the database files taken before the query.
struct DatabaseSnapshot {
    QByteArray uid;
    std::array<FileStamp, 3> stamps; // the database, its -wal and its -journal file
    bool settled = false;
    std::shared_ptr<const DatabaseRows> rows;
};

// Every commit writes to the database or its -wal file and so moves its modification time.
// The status change time is left out: a reader's own connection changes it on the -wal file.
std::array<FileStamp, 3> databaseStamps(const QByteArray &dbFile);

// Stamps first, then the query: a commit during the query shows in the next build's stamps.
// takenAt: the file clock before the stamps were taken.
std::shared_ptr<const DatabaseSnapshot> readDatabase(QByteArray dbFile, QByteArray uid, qint64 takenAt);

} // namespace UsageBuild
