#include "core/utils/base64.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char &byte : bytes) {
        byte = char(generator.bounded(256));
    }
    return bytes;
}

} // namespace

TEST(Base64Test, StrictShapes)
{
    for (const char *good : {"", "YQ==", "YWI=", "YWJj", "YWJjZA==", "+/+/"}) {
        EXPECT_TRUE(Base64::isStrict(good)) << good;
        EXPECT_EQ(Base64::decodeStrict(good), QByteArray::fromBase64(good)) << good;
    }
    for (const char *bad :
         {"abc", "YQ=", "Y===", "====", "YQ==YQ==", "Y Q=", "YQ\n==", "YQ==\n", "YW-_", "YWJj=", "=YWJ", "YQ=a"}) {
        EXPECT_FALSE(Base64::isStrict(bad)) << bad;
        EXPECT_EQ(Base64::decodeStrict(bad), std::nullopt) << bad;
    }
}

// Texts of these sizes were once refused by a pattern check that ran out of room.
TEST(Base64Test, LargeTextsDecodeWholeAndAreStillChecked)
{
    for (const qsizetype textSize : {255 * 1024, 256 * 1024, 1024 * 1024, 16 * 1024 * 1024}) {
        const QByteArray bytes = randomBytes(textSize / 4 * 3 - 1, quint32(textSize));
        const QByteArray text = Base64::encode(bytes);
        ASSERT_EQ(text, bytes.toBase64());
        EXPECT_EQ(Base64::decodeStrict(text), bytes) << textSize;

        QByteArray damaged = text;
        damaged[damaged.size() / 2] = '*';
        EXPECT_EQ(Base64::decodeStrict(damaged), std::nullopt) << textSize;
        damaged = text;
        damaged[damaged.size() - 3] = '=';
        EXPECT_EQ(Base64::decodeStrict(damaged), std::nullopt) << textSize;
    }
}

TEST(Base64Test, DecodesInsideItsOwnBuffer)
{
    const QByteArray bytes = randomBytes(100'001, 7);
    QByteArray text = bytes.toBase64();
    const auto size = Base64::decodeStrictInto(text.constData(), text.size(), text.data());
    ASSERT_TRUE(size);
    EXPECT_EQ(text.left(*size), bytes);
}

TEST(Base64Test, StreamedPiecesJoinUpToTheWholeText)
{
    const QByteArray bytes = randomBytes(300'000, 11);
    for (const qsizetype piece : {1, 2, 4, 1000, 65'537}) {
        QByteArray streamed;
        Base64::StreamEncoder encoder([&streamed](QByteArrayView block) { streamed.append(block); });
        for (qsizetype at = 0; at < bytes.size(); at += piece) {
            encoder.feed(QByteArrayView(bytes.constData() + at, std::min(piece, bytes.size() - at)));
        }
        encoder.finish();
        EXPECT_EQ(streamed, bytes.toBase64()) << piece;
    }
}
