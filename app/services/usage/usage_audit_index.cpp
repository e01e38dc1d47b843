#include "services/usage/usage_audit_index.h"

#include "core/utils/off_thread.h"
#include "services/usage/usage_file_reading.h"

namespace UsageBuild {

std::vector<AuditIndex::Source> auditSources(const QByteArray &directory, std::vector<QByteArray> &listed,
                                             bool &complete)
{
    complete = listDirectory(directory, [&listed](const QByteArray &path, std::string_view name, DirEntryKind kind) {
        if (kind == DirEntryKind::regularFile && endsWith(name, ".jsonl")) {
            listed.push_back(path);
        }
        return true;
    });
    std::vector<AuditIndex::Source> sources;
    for (const QByteArray &path : listed) {
        FileStamp stamp = FileStamp::of(path);
        if (!stamp.exists) {
            break;
        }
        sources.push_back({path, stamp});
    }
    return sources;
}

AuditScan scanAudit(std::vector<AuditIndex::Source> sources, AuditCache cache, qint64 takenAt)
{
    AuditScan scan;
    auto index = makeSharedFreedOffThread<AuditIndex>();
    index->settled = true;
    for (const AuditIndex::Source &source : sources) {
        const auto cached = cache.constFind(source.path);
        if (cached != cache.cend() && cached->settled && cached->stamp == source.stamp) {
            index->sources.push_back(source);
            index->files.push_back(cached->entries);
            continue;
        }
        std::vector<char> &buffer = threadBuffer();
        size_t size = 0;
        const auto stamp = readPadded(source.path, buffer, size);
        auto entries = stamp ? UsageJson::auditEntries(buffer.data(), size) : std::nullopt;
        if (!entries) {
            break;
        }
        auto shared = makeSharedFreedOffThread<const UsageJson::AuditEntries>(std::move(*entries));
        const bool settled = stamp->settledAt(takenAt);
        scan.parsed.emplace_back(source.path, CachedAuditFile{*stamp, settled, shared});
        index->sources.push_back({source.path, *stamp});
        index->files.push_back(std::move(shared));
        index->settled = index->settled && settled;
    }
    for (const auto &file : index->files) {
        for (const auto &entry : file->entries) {
            index->firstTime.try_emplace(file->idOf(entry), entry.time); // the first occurrence wins
        }
    }
    scan.index = std::move(index);
    return scan;
}

} // namespace UsageBuild
