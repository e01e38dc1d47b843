#pragma once

#include "core/utils/async_mutex.h"
#include "core/utils/jsonx.h"
#include "data/secure/secret_store.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// Seals vault texts with AES-256-GCM under one random data-encryption key (the "dek")
// kept in the secret store. The stored form is base64 of a small JSON envelope.
class CryptoService {
public:
    using KeyGenerator = std::function<QByteArray()>;

    static constexpr int keyLength = 32;
    static constexpr int nonceLength = 12;
    static constexpr int tagLength = 16;

    explicit CryptoService(SecretStore &secretStore, KeyGenerator keyGenerator = &CryptoService::randomDek,
                           QString keyName = QStringLiteral("dek"));

    QCoro::Task<QString> encrypt(QString plaintext);
    // Fails with CryptoError for anything but an intact envelope sealed under this key.
    QCoro::Task<QString> decrypt(QString stored);
    // Loads or creates the key; concurrent first callers share one load.
    QCoro::Task<QByteArray> dek();
    QCoro::Task<void> resetDek();

    static QByteArray randomDek();
    // Trims and pads with "=" to a multiple of four characters.
    static QString normalize(const QString &text);
    // Base64, strict UTF-8 and JSON decoding of a stored text; throws on failure.
    static Json parseEnvelope(const QString &stored);

private:
    QCoro::Task<QByteArray> loadOrCreateKey();

    SecretStore &m_secretStore;
    KeyGenerator m_keyGenerator;
    QString m_keyName;
    std::optional<QByteArray> m_cachedKey;
    AsyncMutex m_keyLoad;
};
