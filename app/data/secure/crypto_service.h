#pragma once

#include "core/utils/async_mutex.h"
#include "core/utils/fs.h"
#include "core/utils/jsonx.h"
#include "data/secure/secret_store.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// A sealed text. Its stored form (base64 of the envelope JSON) is the largest copy of a
// login state, so it is handed out piece by piece instead of being built whole.
class SealedText {
public:
    SealedText(QByteArray nonce, QByteArray ciphertext, QByteArray tag);

    // Characters of the stored form.
    [[nodiscard]] qsizetype size() const;
    void writeTo(const Fs::ByteSink &sink) const;
    [[nodiscard]] QByteArray toBytes() const;

private:
    QByteArray m_nonce;
    QByteArray m_ciphertext;
    QByteArray m_tag;
};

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

    // Seals UTF-8 text; the plaintext's buffer becomes the ciphertext, so move it in.
    QCoro::Task<SealedText> seal(QByteArray plaintext);
    // The UTF-8 plaintext of a stored text. Fails with CryptoError for anything but an
    // intact envelope sealed under this key. Decodes inside the stored text's buffer.
    QCoro::Task<QByteArray> open(QByteArray stored);
    QCoro::Task<QString> encrypt(QString plaintext);
    QCoro::Task<QString> decrypt(QString stored);
    // Loads or creates the key; concurrent first callers share one load.
    QCoro::Task<QByteArray> dek();
    QCoro::Task<void> resetDek();

    static QByteArray randomDek();
    // Trims and pads with "=" to a multiple of four characters.
    static QString normalize(const QString &text);
    // Base64, strict UTF-8 and JSON decoding of a stored text; throws on failure. White
    // space around the text and missing final padding are accepted.
    static Json parseEnvelope(QByteArray stored);

private:
    QCoro::Task<QByteArray> loadOrCreateKey();

    SecretStore &m_secretStore;
    KeyGenerator m_keyGenerator;
    QString m_keyName;
    std::optional<QByteArray> m_cachedKey;
    AsyncMutex m_keyLoad;
};
