#include "data/secure/crypto_service.h"

#include "core/errors.h"
#include "core/utils/text.h"
#include "data/models/auth_bundle.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace {

const QString algorithmName = QStringLiteral("AES-GCM-256");

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

CipherContext newContext()
{
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context) {
        throw CryptoError(QStringLiteral("无法创建加密上下文。"));
    }
    return context;
}

QByteArray secureRandom(int length)
{
    QByteArray bytes(length, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), length) != 1) {
        throw CryptoError(QStringLiteral("无法获取安全随机数。"));
    }
    return bytes;
}

struct Sealed {
    QByteArray ciphertext;
    QByteArray tag;
};

Sealed sealGcm(const QByteArray &key, const QByteArray &nonce, const QByteArray &plaintext)
{
    const CipherContext context = newContext();
    const auto *keyBytes = reinterpret_cast<const unsigned char *>(key.constData());
    const auto *nonceBytes = reinterpret_cast<const unsigned char *>(nonce.constData());
    Sealed sealed{QByteArray(plaintext.size(), Qt::Uninitialized),
                  QByteArray(CryptoService::tagLength, Qt::Uninitialized)};
    int length = 0;
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, CryptoService::nonceLength, nullptr) != 1 ||
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, keyBytes, nonceBytes) != 1 ||
        EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char *>(sealed.ciphertext.data()), &length,
                          reinterpret_cast<const unsigned char *>(plaintext.constData()), int(plaintext.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), reinterpret_cast<unsigned char *>(sealed.ciphertext.data()) + length,
                            &length) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, CryptoService::tagLength, sealed.tag.data()) != 1) {
        throw CryptoError(QStringLiteral("加密失败。"));
    }
    return sealed;
}

// Returns none when the tag does not verify.
std::optional<QByteArray> openGcm(const QByteArray &key, const QByteArray &nonce, const QByteArray &ciphertext,
                                  QByteArray tag)
{
    const CipherContext context = newContext();
    QByteArray plaintext(ciphertext.size(), Qt::Uninitialized);
    int length = 0;
    if (EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonce.size()), nullptr) != 1 ||
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                           reinterpret_cast<const unsigned char *>(nonce.constData())) != 1 ||
        EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char *>(plaintext.data()), &length,
                          reinterpret_cast<const unsigned char *>(ciphertext.constData()),
                          int(ciphertext.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, int(tag.size()), tag.data()) != 1) {
        throw CryptoError(QStringLiteral("解密失败：无法初始化解密。"));
    }
    if (EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char *>(plaintext.data()) + length, &length) !=
        1) {
        return std::nullopt;
    }
    return plaintext;
}

QString base64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

QString valueText(const Json *value)
{
    if (value == nullptr || value->is_null()) {
        return QStringLiteral("null");
    }
    if (const auto text = JsonX::strOrNull(value)) {
        return *text;
    }
    return QString::fromStdString(value->dump());
}

// Envelope member that must be a base64 text; any problem is a plain description.
QByteArray envelopeBytes(const Json &envelope, const char *key)
{
    const Json *value = JsonX::member(envelope, key);
    if (value == nullptr || !value->is_string()) {
        throw FormatError(QStringLiteral("字段 %1 不是文本").arg(QLatin1String(key)));
    }
    const auto decoded = decodeStrictBase64(QByteArray::fromStdString(value->get<std::string>()));
    if (!decoded) {
        throw FormatError(QStringLiteral("字段 %1 不是有效的 base64").arg(QLatin1String(key)));
    }
    return *decoded;
}

} // namespace

CryptoService::CryptoService(SecretStore &secretStore, KeyGenerator keyGenerator, QString keyName) :
    m_secretStore(secretStore),
    m_keyGenerator(std::move(keyGenerator)),
    m_keyName(std::move(keyName))
{
}

QByteArray CryptoService::randomDek()
{
    return secureRandom(keyLength);
}

QString CryptoService::normalize(const QString &text)
{
    QString normalized = text.trimmed();
    while (normalized.size() % 4 != 0) {
        normalized += u'=';
    }
    return normalized;
}

Json CryptoService::parseEnvelope(const QString &stored)
{
    const QString normalized = normalize(stored);
    if (!normalized.isSimpleText()) {
        throw FormatError(QStringLiteral("不是有效的 base64"));
    }
    const auto bytes = decodeStrictBase64(normalized.toLatin1());
    if (!bytes) {
        throw FormatError(QStringLiteral("不是有效的 base64"));
    }
    const auto text = decodeUtf8Strict(*bytes);
    if (!text) {
        throw FormatError(QStringLiteral("不是有效的 UTF-8"));
    }
    Json envelope;
    try {
        envelope = JsonX::decode(*bytes);
    } catch (const std::exception &error) {
        throw FormatError(QStringLiteral("不是有效的 JSON：%1").arg(QString::fromUtf8(error.what())));
    }
    return envelope;
}

QCoro::Task<QByteArray> CryptoService::dek()
{
    // A copy: QCoro moves from a co_returned non-const lvalue, which would empty the cache.
    if (m_cachedKey) {
        co_return QByteArray(*m_cachedKey);
    }
    const AsyncMutex::Lock lock = co_await m_keyLoad.lock();
    // A caller that waited finds the key its predecessor loaded or created.
    if (!m_cachedKey) {
        m_cachedKey = co_await loadOrCreateKey();
    }
    co_return QByteArray(*m_cachedKey);
}

QCoro::Task<QByteArray> CryptoService::loadOrCreateKey()
{
    const std::optional<QString> stored = co_await m_secretStore.read(m_keyName);
    if (stored && !stored->isEmpty()) {
        const QString normalized = normalize(*stored);
        const auto key = normalized.isSimpleText() ? decodeStrictBase64(normalized.toLatin1()) : std::nullopt;
        if (!key) {
            throw FormatError(QStringLiteral("密钥文件不是有效的 base64。"));
        }
        if (key->size() == keyLength) {
            co_return *key;
        }
    }
    const QByteArray key = m_keyGenerator();
    if (key.size() != keyLength) {
        throw CryptoError(QStringLiteral("生成的 DEK 长度必须为 32 字节。"));
    }
    co_await m_secretStore.write(m_keyName, base64(key));
    co_return key;
}

QCoro::Task<void> CryptoService::resetDek()
{
    // Waits for a load in flight, which would otherwise cache the key being removed.
    const AsyncMutex::Lock lock = co_await m_keyLoad.lock();
    co_await m_secretStore.remove(m_keyName);
    m_cachedKey.reset();
}

QCoro::Task<QString> CryptoService::encrypt(QString plaintext)
{
    const QByteArray key = co_await dek();
    const QByteArray nonce = secureRandom(nonceLength);
    const Sealed sealed = sealGcm(key, nonce, plaintext.toUtf8());
    Json envelope = Json::object();
    envelope["v"] = 1;
    envelope["alg"] = algorithmName.toStdString();
    envelope["n"] = base64(nonce).toStdString();
    envelope["c"] = base64(sealed.ciphertext).toStdString();
    envelope["m"] = base64(sealed.tag).toStdString();
    co_return base64(JsonX::encodeCompact(envelope));
}

QCoro::Task<QString> CryptoService::decrypt(QString stored)
{
    Json envelope;
    try {
        envelope = parseEnvelope(stored);
    } catch (const std::exception &error) {
        throw CryptoError(QStringLiteral("信封解析失败：") + errorText(error));
    }
    if (!envelope.is_object()) {
        throw CryptoError(QStringLiteral("信封格式非法：顶层不是对象。"));
    }

    const Json *version = JsonX::member(envelope, "v");
    if (version == nullptr || !version->is_number() || version->get<double>() != 1.0) {
        throw CryptoError(QStringLiteral("不支持的信封版本：") + valueText(version));
    }
    const Json *algorithm = JsonX::member(envelope, "alg");
    if (algorithm != nullptr &&
        !(algorithm->is_string() && algorithm->get<std::string>() == algorithmName.toStdString())) {
        throw CryptoError(QStringLiteral("不支持的算法：") + valueText(algorithm));
    }

    const QByteArray key = co_await dek();

    std::optional<QByteArray> plaintext;
    try {
        const QByteArray ciphertext = envelopeBytes(envelope, "c");
        const QByteArray nonce = envelopeBytes(envelope, "n");
        const QByteArray tag = envelopeBytes(envelope, "m");
        if (nonce.size() != nonceLength) {
            throw FormatError(QStringLiteral("nonce 长度必须为 12 字节"));
        }
        if (tag.size() != tagLength) {
            throw FormatError(QStringLiteral("校验标签长度必须为 16 字节"));
        }
        plaintext = openGcm(key, nonce, ciphertext, tag);
    } catch (const CryptoError &) {
        throw;
    } catch (const std::exception &error) {
        throw CryptoError(QStringLiteral("解密失败：") + errorText(error));
    }
    if (!plaintext) {
        throw CryptoError(QStringLiteral("密文校验失败：数据被篡改或 DEK 不匹配。"));
    }
    const auto text = decodeUtf8Strict(*plaintext);
    if (!text) {
        throw CryptoError(QStringLiteral("解密失败：明文不是有效的 UTF-8"));
    }
    co_return *text;
}
