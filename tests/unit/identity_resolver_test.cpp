#include "data/workbuddy/identity_resolver.h"
#include "temp_home.h"
#include "run_task.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/time.h>

namespace {

const QString uuidA = QStringLiteral("0f9c2a3e-aaaa-4bbb-8ccc-123456789abc");
const QString uuidB = QStringLiteral("1e8d3b4f-bbbb-4ccc-9ddd-23456789abcd");
const QString uuidC = QStringLiteral("2d7e4c5a-cccc-4ddd-aeee-3456789abcde");

// Sets a path's modification time (seconds since the epoch) without following links.
void touch(const QString &path, qint64 seconds)
{
    const struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::lutimes(QFile::encodeName(path).constData(), times), 0) << path.toStdString();
}

class IdentityResolverTest : public ::testing::Test {
protected:
    QString root(const QString &relative) const { return home.file(".workbuddy/" + relative); }
    QString makeDir(const QString &relative, qint64 seconds)
    {
        const QString path = root(relative);
        QDir().mkpath(path);
        touch(path, seconds);
        return path;
    }
    QString makeFile(const QString &relative, const QByteArray &content, qint64 seconds)
    {
        const QString path = home.write(".workbuddy/" + relative, content);
        touch(path, seconds);
        return path;
    }
    std::optional<QString> current() { return runTask(resolver.currentUid()); }

    TempHome home;
    WorkBuddyPaths paths{home.file(".workbuddy")};
    IdentityResolver resolver{paths};
};

} // namespace

TEST_F(IdentityResolverTest, NoTreeMeansNoCurrentUid)
{
    EXPECT_EQ(current(), std::nullopt);
}

TEST_F(IdentityResolverTest, AccountSnapshotWinsAndIsLowerCased)
{
    makeDir("app/session/Partitions/wb-webview-" + uuidB, 2000000000);
    makeFile("storage/skeleton/account-snapshot.json",
             QStringLiteral(R"({"primary":{"uid":"%1"}})").arg(uuidA.toUpper()).toUtf8(), 1000000000);
    EXPECT_EQ(current(), uuidA);

    makeFile("storage/skeleton/account-snapshot.json",
             QStringLiteral(R"({"primary":{"uid":"user-%1"}})").arg(uuidA.toUpper()).toUtf8(), 1000000000);
    EXPECT_EQ(current(), "user-" + uuidA);
    const auto candidates = resolver.fromAccountSnapshot();
    ASSERT_EQ(candidates.size(), 1);
    EXPECT_EQ(candidates[0].toString(),
              QStringLiteral("IdentityCandidate(user-%1, from=account-snapshot, at=1000000000000)").arg(uuidA));
}

TEST_F(IdentityResolverTest, NewestPartitionDirectoryCounts)
{
    makeDir("app/session/Partitions/wb-webview-" + uuidA, 1000000000);
    makeDir("app/session/Partitions/wb-webview-" + uuidB + "-2", 1000000100);
    makeDir("app/session/Partitions/wb-webview-" + uuidC + "x", 1000000200);
    makeFile("app/session/Partitions/wb-webview-" + uuidC, "file, not a directory", 1000000300);
    QFile::link(root("app/session/Partitions/wb-webview-" + uuidA),
                root("app/session/Partitions/wb-webview-" + uuidC + "-link"));
    touch(root("app/session/Partitions/wb-webview-" + uuidC + "-link"), 1000000400);

    EXPECT_EQ(current(), uuidB);
    const auto partitions = runTask(resolver.fromPartitions());
    ASSERT_EQ(partitions.size(), 2);
    EXPECT_EQ(partitions[1].uid, uuidA);
}

TEST_F(IdentityResolverTest, SettingsNeedATextUuidAtClawLegacyOwnerUid)
{
    const struct {
        QByteArray content;
        std::optional<QString> expected;
    } cases[] = {
        {QStringLiteral(R"({"claw":{"legacyOwnerUid":"%1"}})").arg(uuidC.toUpper()).toUtf8(), uuidC},
        {QStringLiteral(R"({"claw":"%1"})").arg(uuidC).toUtf8(), std::nullopt},
        {R"({"claw":{"legacyOwnerUid":123}})", std::nullopt},
        {R"({"claw":{"legacyOwnerUid":"not-a-uuid"}})", std::nullopt},
        {"{broken", std::nullopt},
    };
    for (const auto &[content, expected] : cases) {
        makeFile("settings.json", content, 1000000000);
        EXPECT_EQ(current(), expected) << content.toStdString();
    }
}

TEST_F(IdentityResolverTest, StorageAndConnectorsYieldTheUuidPartOnceWithItsNewestTime)
{
    makeFile("storage/prefix-" + uuidA.toUpper() + ".json", "{}", 1000000000);
    EXPECT_EQ(current(), uuidA);

    makeFile("connectors/" + uuidB, "{}", 1000000010);
    makeDir("connectors/cache-" + uuidB, 1000000050);
    makeFile("connectors/" + uuidC + ".json", "{}", 1000000020);
    const auto connectors = resolver.fromConnectors();
    ASSERT_EQ(connectors.size(), 2);
    EXPECT_EQ(connectors[0].uid, uuidB);
    EXPECT_EQ(connectors[0].at, 1000000050000);
    EXPECT_EQ(connectors[1].uid, uuidC);
    // Storage outranks connectors whatever the times.
    EXPECT_EQ(current(), uuidA);
}

TEST_F(IdentityResolverTest, SourcePriorityDecidesNotTime)
{
    makeFile("connectors/" + uuidA, "{}", 2000000000);
    makeFile("storage/" + uuidB, "{}", 1000000000);
    EXPECT_EQ(current(), uuidB);
    makeFile("settings.json", QStringLiteral(R"({"claw":{"legacyOwnerUid":"%1"}})").arg(uuidC).toUtf8(), 900000000);
    EXPECT_EQ(current(), uuidC);
    makeDir("app/session/Partitions/wb-webview-" + uuidA, 800000000);
    EXPECT_EQ(current(), uuidA);
}
