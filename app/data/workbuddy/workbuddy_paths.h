#pragma once

#include <QString>

// Every location inside WorkBuddy's data tree that Tavrolin touches.
class WorkBuddyPaths {
public:
    explicit WorkBuddyPaths(QString root) : m_root(std::move(root)) {}

    [[nodiscard]] const QString &root() const { return m_root; }
    [[nodiscard]] QString dbFile() const;
    [[nodiscard]] QString projectsDir() const;
    [[nodiscard]] QString auditLogsDir() const;
    [[nodiscard]] QString connectorsDir() const;
    [[nodiscard]] QString storageDir() const;
    [[nodiscard]] QString settingsFile() const;
    [[nodiscard]] QString appSessionDir() const;
    [[nodiscard]] QString partitionsDir() const;
    [[nodiscard]] QString accountSnapshotFile() const;

private:
    QString m_root;
};
