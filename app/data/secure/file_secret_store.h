#pragma once

#include "data/secure/secret_store.h"

// Each secret is "<name>.secret" in an owner-only directory.
class FileSecretStore final : public SecretStore {
public:
    explicit FileSecretStore(QString directory);

    QCoro::Task<std::optional<QString>> read(QString name) override;
    QCoro::Task<void> write(QString name, QString value) override;
    QCoro::Task<void> remove(QString name) override;

    [[nodiscard]] const QString &directory() const { return m_directory; }
    // Raises an argument error for a name outside [A-Za-z0-9_.-]{1,64}.
    [[nodiscard]] QString file(const QString &name) const;

private:
    void ensureDirectory() const;

    QString m_directory;
};
