#include "data/workbuddy/identity_resolver.h"

#include "core/log.h"
#include "core/utils/fs.h"
#include "core/utils/jsonx.h"

#include <QDir>
#include <QSet>

#include <algorithm>

namespace {

const QString uuidPattern =
    QStringLiteral("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}");

// Newest first (unknown times count as 0), then one candidate per uid.
QList<IdentityCandidate> newestFirstUnique(QList<IdentityCandidate> candidates)
{
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto &left, const auto &right) { return left.at.value_or(0) > right.at.value_or(0); });
    QList<IdentityCandidate> unique;
    QSet<QString> seen;
    for (IdentityCandidate &candidate : candidates) {
        if (!seen.contains(candidate.uid)) {
            seen.insert(candidate.uid);
            unique.append(std::move(candidate));
        }
    }
    return unique;
}

// The entries of a directory, not descending and not following links.
QStringList entryNames(const QString &directory)
{
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                     QDir::NoSort);
}

std::optional<Json> readJsonFile(const QString &path)
{
    try {
        return JsonX::tryDecode(Fs::readAll(path));
    } catch (...) {
        qCInfo(lcSwitch).noquote() << "WorkBuddy file not readable:" << Log::currentErrorText();
        return std::nullopt;
    }
}

} // namespace

QString IdentityCandidate::toString() const
{
    return QStringLiteral("IdentityCandidate(%1, from=%2, at=%3)")
        .arg(uid, from, at ? QString::number(*at) : QStringLiteral("null"));
}

IdentityResolver::IdentityResolver(const WorkBuddyPaths &paths) :
    m_paths(paths),
    m_uuid(uuidPattern),
    m_partitionDir(QStringLiteral("^wb-webview-(%1)(?:-|$)").arg(uuidPattern))
{
}

bool IdentityResolver::isUuid(const QString &text) const
{
    return m_uuid.match(text).hasMatch();
}

QCoro::Task<std::optional<QString>> IdentityResolver::currentUid() const
{
    const IdentityResolution resolution = co_await resolve();
    co_return resolution.uid;
}

QCoro::Task<IdentityResolution> IdentityResolver::resolve() const
{
    QList<IdentityCandidate> candidates = fromAccountSnapshot();
    candidates += co_await fromPartitions();
    candidates += fromSettings();
    candidates += fromStorage();
    candidates += fromConnectors();
    if (candidates.isEmpty()) {
        co_return IdentityResolution{};
    }
    co_return IdentityResolution{candidates.first().uid};
}

QList<IdentityCandidate> IdentityResolver::fromAccountSnapshot() const
{
    const QString file = m_paths.accountSnapshotFile();
    if (!Fs::exists(file)) {
        return {};
    }
    const auto document = readJsonFile(file);
    if (!document) {
        return {};
    }
    const auto uid = JsonX::strPath(*document, QStringLiteral("primary.uid"));
    if (!uid || !isUuid(*uid)) {
        return {};
    }
    return {IdentityCandidate{uid->toLower(), QStringLiteral("account-snapshot"), Fs::modifiedMs(file)}};
}

QCoro::Task<QList<IdentityCandidate>> IdentityResolver::fromPartitions() const
{
    const QString directory = m_paths.partitionsDir();
    if (!Fs::isDirectory(directory)) {
        co_return QList<IdentityCandidate>{};
    }
    QList<IdentityCandidate> candidates;
    for (const QString &name : entryNames(directory)) {
        const QString path = Fs::join({directory, name});
        if (Fs::kindOf(path, false) != Fs::EntryKind::directory) {
            continue;
        }
        const auto match = m_partitionDir.match(name);
        if (match.hasMatch()) {
            candidates.append({match.captured(1).toLower(), QStringLiteral("partitions"), Fs::modifiedMs(path, false)});
        }
    }
    co_return newestFirstUnique(std::move(candidates));
}

QList<IdentityCandidate> IdentityResolver::fromSettings() const
{
    const QString file = m_paths.settingsFile();
    if (!Fs::exists(file)) {
        return {};
    }
    const auto document = readJsonFile(file);
    if (!document) {
        return {};
    }
    const Json *value = JsonX::path(*document, QStringLiteral("claw.legacyOwnerUid"));
    if (value == nullptr || !value->is_string()) {
        return {};
    }
    const QString uid = JsonX::str(value);
    if (!isUuid(uid)) {
        return {};
    }
    return {IdentityCandidate{uid.toLower(), QStringLiteral("settings.claw"), Fs::modifiedMs(file)}};
}

QList<IdentityCandidate> IdentityResolver::fromStorage() const
{
    return uidsInDirectory(m_paths.storageDir(), QStringLiteral("storage"));
}

QList<IdentityCandidate> IdentityResolver::fromConnectors() const
{
    return uidsInDirectory(m_paths.connectorsDir(), QStringLiteral("connectors"));
}

QList<IdentityCandidate> IdentityResolver::uidsInDirectory(const QString &directory, const QString &label) const
{
    if (!Fs::isDirectory(directory)) {
        return {};
    }
    QList<IdentityCandidate> candidates;
    for (const QString &name : entryNames(directory)) {
        const auto match = m_uuid.match(name);
        if (match.hasMatch()) {
            candidates.append({match.captured(0).toLower(), label, Fs::modifiedMs(Fs::join({directory, name}), true)});
        }
    }
    return newestFirstUnique(std::move(candidates));
}
