#include "data/secure/crypto_service.h"

#include "core/errors.h"
#include "core/utils/base64.h"
#include "core/utils/off_thread.h"
#include "core/utils/text.h"

#include <QCoreApplication>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>
#include <optional>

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
        throw CryptoError(QCoreApplication::translate("CryptoService", "无法创建加密上下文。"));
    }
    return context;
}

QByteArray secureRandom(int length)
{
    QByteArray bytes(length, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), length) != 1) {
        throw CryptoError(QCoreApplication::translate("CryptoService", "无法获取安全随机数。"));
    }
    return bytes;
}

// EVP takes int lengths; larger texts go through in pieces.
constexpr qsizetype cipherPiece = qsizetype(1) << 30;

using CipherUpdate = int (*)(EVP_CIPHER_CTX *, unsigned char *, int *, const unsigned char *, int);

bool updateInPlace(EVP_CIPHER_CTX *context, CipherUpdate update, QByteArray &text)
{
    auto *bytes = reinterpret_cast<unsigned char *>(text.data());
    for (qsizetype at = 0; at < text.size(); at += cipherPiece) {
        const int piece = int(std::min(cipherPiece, text.size() - at));
        int length = 0;
        if (update(context, bytes + at, &length, bytes + at, piece) != 1 || length != piece) {
            return false;
        }
    }
    return true;
}

// Encrypts text in its own buffer (GCM needs no padding) and returns the tag.
QByteArray sealGcm(const QByteArray &key, const QByteArray &nonce, QByteArray &text)
{
    const CipherContext context = newContext();
    QByteArray tag(CryptoService::tagLength, Qt::Uninitialized);
    unsigned char end[16];
    int length = 0;
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, CryptoService::nonceLength, nullptr) != 1 ||
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                           reinterpret_cast<const unsigned char *>(nonce.constData())) != 1 ||
        !updateInPlace(context.get(), EVP_EncryptUpdate, text) ||
        EVP_EncryptFinal_ex(context.get(), end, &length) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, CryptoService::tagLength, tag.data()) != 1) {
        throw CryptoError(QCoreApplication::translate("CryptoService", "加密失败。"));
    }
    return tag;
}

// Decrypts text in its own buffer; false when the tag does not verify.
bool openGcm(const QByteArray &key, const QByteArray &nonce, QByteArray &text, QByteArray tag)
{
    const CipherContext context = newContext();
    unsigned char end[16];
    int length = 0;
    if (EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonce.size()), nullptr) != 1 ||
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                           reinterpret_cast<const unsigned char *>(nonce.constData())) != 1 ||
        !updateInPlace(context.get(), EVP_DecryptUpdate, text) ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, int(tag.size()), tag.data()) != 1) {
        throw CryptoError(QCoreApplication::translate("CryptoService", "解密失败：无法初始化解密。"));
    }
    return EVP_DecryptFinal_ex(context.get(), end, &length) == 1;
}

bool isAsciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Decodes base64 inside text's own buffer, accepting a missing final padding the way the
// stored form always has; none when it is not base64.
std::optional<QByteArray> decodePaddingOptional(QByteArray text)
{
    const qsizetype size = text.size();
    const qsizetype rest = size % 4;
    const qsizetype whole = size - rest;
    if (rest == 1 || (rest > 0 && whole > 0 && text[whole - 1] == '=')) {
        return std::nullopt;
    }
    char last[4] = {'=', '=', '=', '='};
    std::copy_n(text.constData() + whole, rest, last);
    char *bytes = text.data();
    const auto decoded = Base64::decodeStrictInto(bytes, whole, bytes);
    const auto tail = rest > 0 ? Base64::decodeStrictInto(last, 4, bytes + decoded.value_or(0)) : qsizetype(0);
    if (!decoded || !tail) {
        return std::nullopt;
    }
    text.truncate(*decoded + *tail);
    return text;
}

// Surrounding white space goes. Texts that end in something other than ASCII take the
// slow way, which also knows the other Unicode spaces.
QByteArray trimmed(QByteArray text)
{
    const bool asciiEnds = text.isEmpty() || (uchar(text.front()) < 0x80 && uchar(text.back()) < 0x80);
    if (!asciiEnds) {
        const auto unicode = decodeUtf8Strict(text);
        return unicode ? unicode->trimmed().toUtf8() : text;
    }
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isAsciiSpace(text[begin])) {
        ++begin;
    }
    while (end > begin && isAsciiSpace(text[end - 1])) {
        --end;
    }
    if (begin > 0) {
        text.remove(0, begin);
        end -= begin;
    }
    text.truncate(end);
    return text;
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
        throw FormatError(QCoreApplication::translate("CryptoService", "字段 %1 不是文本").arg(QLatin1String(key)));
    }
    const std::string &text = value->get_ref<const std::string &>();
    const auto decoded = Base64::decodeStrict(QByteArrayView(text.data(), qsizetype(text.size())));
    if (!decoded) {
        throw FormatError(
            QCoreApplication::translate("CryptoService", "字段 %1 不是有效的 base64").arg(QLatin1String(key)));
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

Json CryptoService::parseEnvelope(QByteArray stored)
{
    auto bytes = decodePaddingOptional(trimmed(std::move(stored)));
    if (!bytes) {
        throw FormatError(QCoreApplication::translate("CryptoService", "不是有效的 base64"));
    }
    // The stored text's buffer is larger than the envelope now in it.
    bytes->squeeze();
    if (!QByteArrayView(*bytes).isValidUtf8()) {
        throw FormatError(QCoreApplication::translate("CryptoService", "不是有效的 UTF-8"));
    }
    try {
        return JsonX::decodeLarge(std::move(*bytes));
    } catch (const std::exception &error) {
        throw FormatError(
            QCoreApplication::translate("CryptoService", "不是有效的 JSON：%1").arg(QString::fromUtf8(error.what())));
    }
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
        const auto key = normalized.isSimpleText() ? Base64::decodeStrict(normalized.toLatin1()) : std::nullopt;
        if (!key) {
            throw FormatError(QCoreApplication::translate("CryptoService", "密钥文件不是有效的 base64。"));
        }
        if (key->size() == keyLength) {
            co_return *key;
        }
    }
    const QByteArray key = m_keyGenerator();
    if (key.size() != keyLength) {
        throw CryptoError(QCoreApplication::translate("CryptoService", "生成的 DEK 长度必须为 32 字节。"));
    }
    co_await m_secretStore.write(m_keyName, QString::fromLatin1(Base64::encode(key)));
    co_return key;
}

QCoro::Task<void> CryptoService::resetDek()
{
    // Waits for a load in flight, which would otherwise cache the key being removed.
    const AsyncMutex::Lock lock = co_await m_keyLoad.lock();
    co_await m_secretStore.remove(m_keyName);
    m_cachedKey.reset();
}

SealedText::SealedText(QByteArray nonce, QByteArray ciphertext, QByteArray tag) :
    m_nonce(std::move(nonce)),
    m_ciphertext(std::move(ciphertext)),
    m_tag(std::move(tag))
{
}

namespace {

// The envelope around the ciphertext, written as nlohmann would write the same members.
QByteArray envelopeHead(const QByteArray &nonce)
{
    return R"({"v":1,"alg":")" + algorithmName.toLatin1() + R"(","n":")" + Base64::encode(nonce) + R"(","c":")";
}

QByteArray envelopeTail(const QByteArray &tag)
{
    return R"(","m":")" + Base64::encode(tag) + R"("})";
}

} // namespace

qsizetype SealedText::size() const
{
    return Base64::encodedSize(envelopeHead(m_nonce).size() + Base64::encodedSize(m_ciphertext.size()) +
                               envelopeTail(m_tag).size());
}

void SealedText::writeTo(const Fs::ByteSink &sink) const
{
    // Whole groups of three, so the pieces' base64 joins up without padding inside.
    constexpr qsizetype piece = 48 * 1024;
    Base64::StreamEncoder stored(sink);
    stored.feed(envelopeHead(m_nonce));
    QByteArray inner(Base64::encodedSize(piece), Qt::Uninitialized);
    for (qsizetype at = 0; at < m_ciphertext.size(); at += piece) {
        const qsizetype length = std::min(piece, m_ciphertext.size() - at);
        Base64::encodeInto(m_ciphertext.constData() + at, length, inner.data());
        stored.feed(QByteArrayView(inner.constData(), Base64::encodedSize(length)));
    }
    stored.feed(envelopeTail(m_tag));
    stored.finish();
}

QByteArray SealedText::toBytes() const
{
    QByteArray text;
    text.reserve(size());
    writeTo([&text](QByteArrayView piece) { text.append(piece); });
    return text;
}

namespace {

// OpenSSL keeps state per thread and frees it when the thread ends; a pool thread may end
// after OpenSSL's own clean-up at exit, which then loses it. Workers free it as they finish.
class ThreadCryptoStateRelease {
public:
    ThreadCryptoStateRelease() = default;
    ThreadCryptoStateRelease(const ThreadCryptoStateRelease &) = delete;
    ThreadCryptoStateRelease &operator=(const ThreadCryptoStateRelease &) = delete;
    ~ThreadCryptoStateRelease() { OPENSSL_thread_stop(); }
};

} // namespace

QCoro::Task<SealedText> CryptoService::seal(QByteArray plaintext)
{
    const QByteArray key = co_await dek();
    QByteArray nonce = secureRandom(nonceLength);
    // A named task: GCC 12 destroys temporaries of an awaited expression twice.
    QCoro::Task<SealedText> sealing =
        runOffThread([key, nonce = std::move(nonce), text = std::move(plaintext)]() mutable {
            const ThreadCryptoStateRelease release;
            QByteArray tag = sealGcm(key, nonce, text);
            return SealedText(std::move(nonce), std::move(text), std::move(tag));
        });
    co_return co_await sealing;
}

QCoro::Task<QString> CryptoService::encrypt(QString plaintext)
{
    const SealedText sealed = co_await seal(plaintext.toUtf8());
    co_return QString::fromLatin1(sealed.toBytes());
}

QCoro::Task<QString> CryptoService::decrypt(QString stored)
{
    const QByteArray plaintext = co_await open(stored.toUtf8());
    co_return decodeUtf8Strict(plaintext).value_or(QString());
}

namespace {

// Both run off the GUI thread: a sealed login state is tens of megabytes of JSON and base64.
Json parseStored(QByteArray stored)
{
    try {
        return CryptoService::parseEnvelope(std::move(stored));
    } catch (const std::exception &error) {
        throw CryptoError(QCoreApplication::translate("CryptoService", "信封解析失败：%1").arg(errorText(error)));
    }
}

QByteArray openEnvelope(Json envelope, const QByteArray &key)
{
    QByteArray text;
    bool verified = false;
    try {
        text = envelopeBytes(envelope, "c");
        // The ciphertext's text is the largest part of the envelope; it goes first.
        envelope.erase("c");
        const QByteArray nonce = envelopeBytes(envelope, "n");
        const QByteArray tag = envelopeBytes(envelope, "m");
        if (nonce.size() != CryptoService::nonceLength) {
            throw FormatError(QCoreApplication::translate("CryptoService", "nonce 长度必须为 12 字节"));
        }
        if (tag.size() != CryptoService::tagLength) {
            throw FormatError(QCoreApplication::translate("CryptoService", "校验标签长度必须为 16 字节"));
        }
        verified = openGcm(key, nonce, text, tag);
    } catch (const CryptoError &) {
        throw;
    } catch (const std::exception &error) {
        throw CryptoError(QCoreApplication::translate("CryptoService", "解密失败：%1").arg(errorText(error)));
    }
    if (!verified) {
        throw CryptoError(QCoreApplication::translate("CryptoService", "密文校验失败：数据被篡改或 DEK 不匹配。"));
    }
    if (!QByteArrayView(text).isValidUtf8()) {
        throw CryptoError(QCoreApplication::translate("CryptoService", "解密失败：明文不是有效的 UTF-8"));
    }
    return text;
}

} // namespace

QCoro::Task<QByteArray> CryptoService::open(QByteArray stored)
{
    QCoro::Task<Json> parsing =
        runOffThread([stored = std::move(stored)]() mutable { return parseStored(std::move(stored)); });
    Json envelope = co_await parsing;
    if (!envelope.is_object()) {
        throw CryptoError(QCoreApplication::translate("CryptoService", "信封格式非法：顶层不是对象。"));
    }

    const Json *version = JsonX::member(envelope, "v");
    if (version == nullptr || !version->is_number() || version->get<double>() != 1.0) {
        throw CryptoError(QCoreApplication::translate("CryptoService", "不支持的信封版本：%1").arg(valueText(version)));
    }
    const Json *algorithm = JsonX::member(envelope, "alg");
    if (algorithm != nullptr &&
        !(algorithm->is_string() && algorithm->get<std::string>() == algorithmName.toStdString())) {
        throw CryptoError(QCoreApplication::translate("CryptoService", "不支持的算法：%1").arg(valueText(algorithm)));
    }

    const QByteArray key = co_await dek();
    QCoro::Task<QByteArray> opening = runOffThread([envelope = std::move(envelope), key]() mutable {
        const ThreadCryptoStateRelease release;
        return openEnvelope(std::move(envelope), key);
    });
    co_return co_await opening;
}
