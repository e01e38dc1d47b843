#include "core/errors.h"
#include "core/utils/jsonx.h"
#include "data/secure/crypto_service.h"
#include "data/secure/file_secret_store.h"
#include "temp_home.h"
#include "run_task.h"
#include "slow_secret_store.h"

#include <QDir>
#include <QFile>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

namespace {

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(TAVROLIN_FIXTURES_DIR "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

QString envelopeText(const Json &envelope)
{
    return QString::fromLatin1(JsonX::encodeCompact(envelope).toBase64());
}

Json envelopeOf(const QString &stored)
{
    return JsonX::decode(QByteArray::fromBase64(stored.toLatin1()));
}

// Flips the lowest bit of the first byte of a base64 member, keeping it valid base64.
QString withFlippedBit(const QString &stored, const char *member)
{
    Json envelope = envelopeOf(stored);
    QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(envelope[member].get<std::string>()));
    bytes[0] = char(bytes[0] ^ 0x01);
    envelope[member] = bytes.toBase64().toStdString();
    return envelopeText(envelope);
}

class CryptoServiceTest : public ::testing::Test {
protected:
    QString secretsDir() const { return home.vaultDir() + "/secrets"; }
    QString keyFile() const { return secretsDir() + "/dek.secret"; }

    QString cryptoError(CryptoService &service, const QString &stored)
    {
        try {
            runTask(service.decrypt(stored));
        } catch (const CryptoError &error) {
            return error.text();
        }
        return QStringLiteral("<no error>");
    }

    TempHome home;
    FileSecretStore store{secretsDir()};
    CryptoService crypto{store};
};

} // namespace

TEST_F(CryptoServiceTest, SealsWithFreshNoncesAndOpens)
{
    const QString plaintext = QStringLiteral("账号 😀 secret");
    const QString first = runTask(crypto.encrypt(plaintext));
    const QString second = runTask(crypto.encrypt(plaintext));
    EXPECT_NE(first, second);
    EXPECT_EQ(runTask(crypto.decrypt(first)), plaintext);
    EXPECT_EQ(runTask(crypto.decrypt(second)), plaintext);

    const Json envelope = envelopeOf(first);
    EXPECT_EQ(JsonX::encodeCompact(envelope).left(27), QByteArray(R"({"v":1,"alg":"AES-GCM-256",)"));
    EXPECT_EQ(envelope["n"].get<std::string>().size(), 16u);
    EXPECT_EQ(envelope["m"].get<std::string>().size(), 24u);
    EXPECT_FALSE(first.contains(u'\n'));
}

TEST_F(CryptoServiceTest, FirstUseCreatesAnOwnerOnlyKeyThatARestartReuses)
{
    const QString stored = runTask(crypto.encrypt("x"));
    EXPECT_EQ(modeOf(secretsDir()), 0700u);
    EXPECT_EQ(modeOf(keyFile()), 0600u);
    const QByteArray keyText = home.read("Library/Application Support/Tavrolin/secrets/dek.secret");
    EXPECT_EQ(keyText.size(), 44);
    EXPECT_EQ(QByteArray::fromBase64(keyText).size(), 32);

    FileSecretStore restartedStore(secretsDir());
    CryptoService restarted(restartedStore);
    EXPECT_EQ(runTask(restarted.decrypt(stored)), "x");
}

TEST_F(CryptoServiceTest, OpensAnEnvelopeSealedByAnIndependentImplementation)
{
    home.write("Library/Application Support/Tavrolin/secrets/dek.secret", fixture("independent_envelope.key"));
    const QString stored = QString::fromLatin1(fixture("independent_envelope.stored"));
    EXPECT_EQ(runTask(crypto.decrypt(stored)), QString::fromUtf8(fixture("independent_envelope.plaintext")));
    EXPECT_EQ(cryptoError(crypto, withFlippedBit(stored, "c")),
              "CryptoException: 密文校验失败：数据被篡改或 DEK 不匹配。");
    EXPECT_EQ(cryptoError(crypto, withFlippedBit(stored, "m")),
              "CryptoException: 密文校验失败：数据被篡改或 DEK 不匹配。");
}

TEST_F(CryptoServiceTest, OpeningIsLenientAboutWhitespaceAndPadding)
{
    const QString stored = runTask(crypto.encrypt("padded"));
    QString unpadded = stored;
    while (unpadded.endsWith(u'=')) {
        unpadded.chop(1);
    }
    EXPECT_EQ(runTask(crypto.decrypt("  \n" + unpadded + "\n ")), "padded");

    Json withoutAlg = envelopeOf(stored);
    withoutAlg.erase("alg");
    EXPECT_EQ(runTask(crypto.decrypt(envelopeText(withoutAlg))), "padded");
}

TEST_F(CryptoServiceTest, EachEnvelopeFaultHasItsMessage)
{
    const Json good = envelopeOf(runTask(crypto.encrypt("x")));
    const auto variant = [&good](const char *member, const Json &value) {
        Json changed = good;
        changed[member] = value;
        return envelopeText(changed);
    };
    Json noVersion = good;
    noVersion.erase("v");

    EXPECT_EQ(cryptoError(crypto, variant("v", 2)), "CryptoException: 不支持的信封版本：2");
    EXPECT_EQ(cryptoError(crypto, envelopeText(noVersion)), "CryptoException: 不支持的信封版本：null");
    EXPECT_EQ(cryptoError(crypto, variant("alg", "AES-CBC")), "CryptoException: 不支持的算法：AES-CBC");
    EXPECT_EQ(cryptoError(crypto, QString::fromLatin1(QByteArray("[1,2]").toBase64())),
              "CryptoException: 信封格式非法：顶层不是对象。");
    EXPECT_TRUE(cryptoError(crypto, "not base64 at all!").startsWith("CryptoException: 信封解析失败："));
    EXPECT_TRUE(cryptoError(crypto, QString::fromLatin1(QByteArray("\xff\xfe").toBase64()))
                    .startsWith("CryptoException: 信封解析失败："));
    EXPECT_TRUE(cryptoError(crypto, variant("c", 5)).startsWith("CryptoException: 解密失败："));
    EXPECT_TRUE(cryptoError(crypto, variant("n", "AAAA")).startsWith("CryptoException: 解密失败："));
    EXPECT_TRUE(cryptoError(crypto, variant("m", "%%%")).startsWith("CryptoException: 解密失败："));
}

// The stored text and the ciphertext inside it once broke near 256 KiB of base64.
TEST_F(CryptoServiceTest, TextsOfEverySizeSealAndOpenToTheSameBytes)
{
    for (const qsizetype storedSize : {255 * 1024, 256 * 1024, 1024 * 1024, 16 * 1024 * 1024}) {
        for (const qsizetype plaintextSize : {storedSize / 4 * 3, storedSize * 9 / 16}) {
            QByteArray plaintext(plaintextSize, Qt::Uninitialized);
            for (qsizetype i = 0; i < plaintext.size(); ++i) {
                plaintext[i] = char('a' + i * 7 % 26);
            }
            const SealedText sealed = runTask(crypto.seal(QByteArray(plaintext)));
            const QByteArray stored = sealed.toBytes();
            ASSERT_EQ(stored.size(), sealed.size());
            // Byte for byte the envelope a JSON tree would write.
            const QByteArray envelope = QByteArray::fromBase64(stored);
            EXPECT_EQ(stored, envelope.toBase64());
            EXPECT_EQ(JsonX::encodeCompact(JsonX::decode(envelope)), envelope);
            EXPECT_EQ(runTask(crypto.open(stored)), plaintext) << plaintextSize;
        }
    }
}

TEST_F(CryptoServiceTest, AnotherKeyCannotOpen)
{
    const QString stored = runTask(crypto.encrypt("x"));
    TempHome otherHome;
    FileSecretStore otherStore(otherHome.vaultDir() + "/secrets");
    CryptoService other(otherStore);
    runTask(other.encrypt("y"));
    EXPECT_EQ(cryptoError(other, stored), "CryptoException: 密文校验失败：数据被篡改或 DEK 不匹配。");
}

TEST_F(CryptoServiceTest, KeyOfTheWrongLengthIsReplacedAndResetForgetsTheKey)
{
    home.write("Library/Application Support/Tavrolin/secrets/dek.secret", QByteArray(16, 'k').toBase64());
    const QString stored = runTask(crypto.encrypt("x"));
    EXPECT_EQ(QByteArray::fromBase64(home.read("Library/Application Support/Tavrolin/secrets/dek.secret")).size(), 32);

    runTask(crypto.resetDek());
    EXPECT_FALSE(QFile::exists(keyFile()));
    runTask(crypto.encrypt("y"));
    EXPECT_EQ(cryptoError(crypto, stored), "CryptoException: 密文校验失败：数据被篡改或 DEK 不匹配。");
}

TEST_F(CryptoServiceTest, CorruptKeyFileFailsAndAShortGeneratedKeyIsRefused)
{
    home.write("Library/Application Support/Tavrolin/secrets/dek.secret", "***not base64***");
    EXPECT_THROW(runTask(crypto.encrypt("x")), FormatError);

    TempHome fresh;
    FileSecretStore freshStore(fresh.vaultDir() + "/secrets");
    CryptoService shortKeys(freshStore, [] { return QByteArray(31, 'k'); });
    try {
        runTask(shortKeys.encrypt("x"));
        FAIL() << "a short key was accepted";
    } catch (const CryptoError &error) {
        EXPECT_EQ(error.text(), "CryptoException: 生成的 DEK 长度必须为 32 字节。");
    }
    EXPECT_FALSE(QFile::exists(fresh.vaultDir() + "/secrets/dek.secret"));
}

TEST_F(CryptoServiceTest, ConcurrentFirstDecryptionsCreateExactlyOneKey)
{
    // Sealed under a key this vault has never had.
    TempHome elsewhere;
    FileSecretStore elsewhereStore(elsewhere.vaultDir() + "/secrets");
    const QString foreign = runTask(CryptoService(elsewhereStore).encrypt("foreign"));

    SlowSecretStore slowStore(store);
    int generated = 0;
    CryptoService service(slowStore, [&generated] {
        ++generated;
        return CryptoService::randomDek();
    });
    std::vector<QCoro::Task<QString>> decryptions;
    for (int i = 0; i < 20; ++i) {
        decryptions.push_back(service.decrypt(foreign));
    }
    for (auto &decryption : decryptions) {
        EXPECT_THROW(runTask(std::move(decryption)), CryptoError);
    }
    EXPECT_EQ(generated, 1);
    EXPECT_EQ(slowStore.reads, 1);
    EXPECT_EQ(slowStore.writes, 1);
    EXPECT_EQ(QDir(secretsDir()).entryList(QDir::Files), QStringList{"dek.secret"});
    EXPECT_EQ(runTask(service.decrypt(runTask(service.encrypt("after")))), "after");
}

TEST(FileSecretStoreTest, RefusesInvalidNamesAndDeletesQuietly)
{
    TempHome home;
    FileSecretStore store(home.file("secrets"));
    for (const QString &bad : {QStringLiteral("has space"), QString(65, u'a'), QString(), QStringLiteral("a/b")}) {
        try {
            runTask(store.write(bad, "v"));
            FAIL() << bad.toStdString();
        } catch (const ArgumentError &error) {
            EXPECT_EQ(error.text(), QStringLiteral("Invalid argument (key): secret key is invalid: \"%1\"").arg(bad));
        }
    }
    EXPECT_EQ(runTask(store.read("missing")), std::nullopt);
    EXPECT_NO_THROW(runTask(store.remove("missing")));
    runTask(store.write("name_1.x-y", " value\n"));
    EXPECT_EQ(runTask(store.read("name_1.x-y")), QStringLiteral(" value\n"));
    EXPECT_FALSE(QFile::exists(home.file("secrets/name_1.x-y.secret.part")));
}
