#pragma once

#include "data/workbuddy/workbuddy_paths.h"

#include <QList>
#include <QRegularExpression>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// One uid found in one place of WorkBuddy's tree.
struct IdentityCandidate {
    QString uid; // lower case
    QString from;
    std::optional<qint64> at; // modification time in ms; unknown sorts as 0

    [[nodiscard]] QString toString() const;
    bool operator==(const IdentityCandidate &) const = default;
};

struct IdentityResolution {
    std::optional<QString> uid;
};

// Finds the account WorkBuddy is signed in with from five places, by source priority:
// account snapshot, partitions, settings, storage, connectors. Never fails.
class IdentityResolver {
public:
    explicit IdentityResolver(const WorkBuddyPaths &paths);

    QCoro::Task<std::optional<QString>> currentUid() const;
    QCoro::Task<IdentityResolution> resolve() const;

    [[nodiscard]] bool isUuid(const QString &text) const;
    [[nodiscard]] QList<IdentityCandidate> uidsInDirectory(const QString &directory, const QString &label) const;
    [[nodiscard]] QList<IdentityCandidate> fromAccountSnapshot() const;
    QCoro::Task<QList<IdentityCandidate>> fromPartitions() const;
    [[nodiscard]] QList<IdentityCandidate> fromSettings() const;
    [[nodiscard]] QList<IdentityCandidate> fromStorage() const;
    [[nodiscard]] QList<IdentityCandidate> fromConnectors() const;

private:
    const WorkBuddyPaths &m_paths;
    const QRegularExpression m_uuid;
    const QRegularExpression m_partitionDir;
};
