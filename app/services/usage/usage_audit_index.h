#pragma once

#include "core/utils/file_stamp.h"
#include "services/usage/usage_json.h"

#include <QByteArray>
#include <QHash>

#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// The audit logs, which date the credits whose request id carries no usable time.
namespace UsageBuild {

// One audit file as last read.
struct CachedAuditFile {
    FileStamp stamp;
    bool settled = false; // a change after the read is sure to change the stamp
    std::shared_ptr<const UsageJson::AuditEntries> entries;
};

// The first time of every request id over the audit files read in one scan (listing
// order, up to the first unreadable file), and what it was built from.
struct AuditIndex {
    struct Source {
        QByteArray path;
        FileStamp stamp;
        bool operator==(const Source &) const = default;
    };
    std::vector<Source> sources;
    bool settled = false; // every source's stamp is sure to change with its content
    std::vector<std::shared_ptr<const UsageJson::AuditEntries>> files; // own the ids the keys view
    std::unordered_map<std::string_view, UsageTime> firstTime;
};

using AuditCache = QHash<QByteArray, CachedAuditFile>; // by audit file path

struct AuditScan {
    std::shared_ptr<const AuditIndex> index;
    std::vector<std::pair<QByteArray, CachedAuditFile>> parsed;
};

// The audit files in listing order with their stamps, up to the first that vanished (where
// the scan would end); listed holds every file the listing gave, complete whether it ended well.
std::vector<AuditIndex::Source> auditSources(const QByteArray &directory, std::vector<QByteArray> &listed,
                                             bool &complete);

// The audit scan: files in listing order, each read whole; the first file that cannot be
// read or is not UTF-8 ends the scan. Files read before, whose stamp is sure to have changed
// with their content, come from the cache.
AuditScan scanAudit(std::vector<AuditIndex::Source> sources, AuditCache cache, qint64 takenAt);

} // namespace UsageBuild
