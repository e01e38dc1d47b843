#include "login_state.h"
#include "qt_print.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <map>
#include <string>

namespace {

constexpr qint64 MiB = 1024 * 1024;
const QString uidA = QStringLiteral("0f9c2a3e-aaaa-4bbb-8ccc-123456789abc");
const QString uidB = QStringLiteral("1e8d3b4f-bbbb-4ccc-9ddd-23456789abcd");
const QString levelDb = QStringLiteral("Local Storage/leveldb/");

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Every file below dir as relative path -> SHA-256, readable in a failure message.
std::map<std::string, std::string> digests(const QString &dir)
{
    std::map<std::string, std::string> out;
    QDirIterator walk(dir, QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        const QByteArray digest = QCryptographicHash::hash(readAll(path), QCryptographicHash::Sha256);
        out[QDir(dir).relativeFilePath(path).toStdString()] = digest.toHex().toStdString();
    }
    return out;
}

std::string integrityOf(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::string result = "(unreadable)";
    const auto keep = [](void *out, int, char **values, char **) {
        *static_cast<std::string *>(out) = values[0] != nullptr ? values[0] : "";
        return 0;
    };
    sqlite3_exec(db, "PRAGMA integrity_check", keep, &result, nullptr);
    sqlite3_close_v2(db);
    return result;
}

struct ShapeCase {
    const char *name;
    LoginStateShape shape;
};

class LoginStateShapeTest : public ::testing::TestWithParam<ShapeCase> {};

} // namespace

TEST_P(LoginStateShapeTest, FilesOnDiskHaveTheShapeAndNameTheAccount)
{
    const LoginStateShape &shape = GetParam().shape;
    const QTemporaryDir session;
    writeRealisticLoginState(session.path(), uidA, shape);

    const QString cookies = session.filePath(QStringLiteral("Cookies"));
    EXPECT_EQ(integrityOf(cookies), "ok");
    EXPECT_EQ(cookiesUid(cookies), uidA);
    const qint64 cookiesSize = QFileInfo(cookies).size();
    EXPECT_GE(cookiesSize, shape.cookiesBytes);
    EXPECT_LE(cookiesSize, shape.cookiesBytes + shape.cookiesBytes / 20);

    qint64 total = 0;
    qint64 largest = 0;
    for (const QFileInfo &file : QDir(session.filePath(levelDb)).entryInfoList(QDir::Files)) {
        total += file.size();
        largest = std::max(largest, file.size());
    }
    EXPECT_EQ(total, shape.localStorageBytes);
    EXPECT_EQ(largest, shape.largestFileBytes);
    EXPECT_EQ(QFileInfo(session.filePath(levelDb + QStringLiteral("LOCK"))).size(), 0);
}

INSTANTIATE_TEST_SUITE_P(Presets, LoginStateShapeTest,
                         ::testing::Values(ShapeCase{"small", LoginStateShape::small()},
                                           ShapeCase{"realistic", LoginStateShape::realistic()},
                                           ShapeCase{"total10MiB", LoginStateShape::ofTotal(10 * MiB)}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(LoginState, RealisticHasATableOverTwentyMiBAndOfTotalKeepsTheTotal)
{
    EXPECT_GT(LoginStateShape::realistic().largestFileBytes, 20 * MiB);
    EXPECT_EQ(LoginStateShape::ofTotal(100 * MiB).totalBytes(), 100 * MiB);
}

TEST(LoginState, ContentIsPerAccountReproducibleAndReplacesWhatWasThere)
{
    const QTemporaryDir reused;
    const QTemporaryDir fresh;
    writeRealisticLoginState(reused.path(), uidA, LoginStateShape::small());
    const std::map<std::string, std::string> ofA = digests(reused.path());
    writeRealisticLoginState(reused.path(), uidB, LoginStateShape::small());
    writeRealisticLoginState(fresh.path(), uidB, LoginStateShape::small());
    const std::map<std::string, std::string> ofB = digests(fresh.path());

    EXPECT_EQ(digests(reused.path()), ofB);
    for (const QString &file : {QStringLiteral("Cookies"), levelDb + QStringLiteral("000003.log"),
                                levelDb + QStringLiteral("000005.ldb"), levelDb + QStringLiteral("000006.ldb")}) {
        EXPECT_NE(ofA.at(file.toStdString()), ofB.at(file.toStdString())) << file.toStdString();
    }
    // Real tables hold compressed blocks: a copy or a backup cannot shrink them much.
    const QByteArray table = readAll(fresh.filePath(levelDb + QStringLiteral("000005.ldb")));
    EXPECT_GT(qCompress(table).size(), table.size() * 95 / 100);
}

TEST(LoginState, CookiesUidReadsTheOlderPlainTextForm)
{
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Cookies"));
    const std::vector<std::pair<QByteArray, std::optional<QString>>> cases{
        {"uid=" + uidA.toUtf8() + '\n', uidA},
        {"uid=", std::nullopt},
        {"token=" + uidA.toUtf8(), std::nullopt},
    };
    for (const auto &[content, expected] : cases) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        EXPECT_EQ(cookiesUid(path), expected) << content.toStdString();
    }
    EXPECT_EQ(cookiesUid(dir.filePath(QStringLiteral("missing"))), std::nullopt);
}
