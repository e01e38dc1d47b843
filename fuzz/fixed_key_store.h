#pragma once

#include "data/secure/secret_store.h"

#include <QByteArray>

// A key store that always holds the same 32-byte key and ignores writes, so every run
// opens envelopes under one known key without touching the disk.
class FixedKeyStore final : public SecretStore {
public:
    static QByteArray key() { return QByteArray(32, '\x5a'); }

    QCoro::Task<std::optional<QString>> read(QString) override { co_return QString::fromLatin1(key().toBase64()); }
    QCoro::Task<void> write(QString, QString) override { co_return; }
    QCoro::Task<void> remove(QString) override { co_return; }
};
