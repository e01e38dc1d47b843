// Opening a stored vault text (CryptoService::decrypt) under a fixed key. The first byte
// picks how the rest is used: as the stored text itself, as the envelope JSON (base64
// added here, so the fuzzer explores the envelope rules directly), or as a plaintext that
// must survive sealing and opening.
#include "fixed_key_store.h"
#include "fuzz_support.h"

#include "core/errors.h"
#include "core/utils/text.h"
#include "data/secure/crypto_service.h"

#include <algorithm>
#include <array>

namespace {

const std::array<QString, 6> knownFailures = {
    QStringLiteral("CryptoException: 信封解析失败："),
    QStringLiteral("CryptoException: 信封格式非法：顶层不是对象。"),
    QStringLiteral("CryptoException: 不支持的信封版本："),
    QStringLiteral("CryptoException: 不支持的算法："),
    QStringLiteral("CryptoException: 密文校验失败：数据被篡改或 DEK 不匹配。"),
    QStringLiteral("CryptoException: 解密失败："),
};

CryptoService &crypto()
{
    static FixedKeyStore store;
    static CryptoService service(store);
    return service;
}

// Opens stored; either the plaintext or one of the cipher layer's documented failures.
std::optional<QString> open(const QString &stored)
{
    try {
        return runTask(crypto().decrypt(stored));
    } catch (const CryptoError &error) {
        const QString text = error.text();
        const bool known = std::any_of(knownFailures.begin(), knownFailures.end(),
                                       [&text](const QString &prefix) { return text.startsWith(prefix); });
        FUZZ_CHECK(known, Fuzz::quoted(text));
        // A text that does not even decode must be reported as such, not as a later stage.
        bool parses = true;
        try {
            CryptoService::parseEnvelope(stored.toUtf8());
        } catch (const std::exception &) {
            parses = false;
        }
        FUZZ_CHECK(parses == !text.startsWith(knownFailures[0]), Fuzz::quoted(text));
        return std::nullopt;
    }
}

// Whatever opens must seal and open again to the same text.
void checkReseal(const QString &plaintext)
{
    const QString stored = runTask(crypto().encrypt(plaintext));
    FUZZ_CHECK(!stored.isEmpty() && stored.isSimpleText() && !stored.contains(u'\n'), Fuzz::quoted(stored));
    const auto reopened = open(stored);
    FUZZ_CHECK(reopened == plaintext, Fuzz::quoted(plaintext));
    // Reading is lenient: surrounding white space and missing padding are repaired.
    QString relaxed = stored;
    while (relaxed.endsWith(u'=')) {
        relaxed.chop(1);
    }
    FUZZ_CHECK(open(QStringLiteral(" \n") + relaxed + QStringLiteral("\t\n")) == plaintext, Fuzz::quoted(plaintext));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const QByteArray rest = Fuzz::bytes(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        if (const auto plaintext = open(QString::fromUtf8(rest))) {
            checkReseal(*plaintext);
        }
        break;
    case 1:
        if (const auto plaintext = open(QString::fromLatin1(rest.toBase64()))) {
            checkReseal(*plaintext);
        }
        break;
    default:
        if (const auto plaintext = decodeUtf8Strict(rest)) {
            checkReseal(*plaintext);
        }
        break;
    }
    return 0;
}
