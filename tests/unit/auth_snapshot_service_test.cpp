#include "run_task.h"
#include "support/temp_home.h"
#include "support/workbuddy_fixture.h"

#include "core/errors.h"
#include "core/utils/fs.h"
#include "data/workbuddy/account_profile_reader.h"
#include "services/switching/auth_snapshot_service.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace {

const QString uidA = QStringLiteral("11111111-1111-4111-8111-111111111111");
const QString session = QStringLiteral(".workbuddy/app/session/");

std::map<QString, QByteArray> decodedFiles(const AuthBundle &bundle)
{
    std::map<QString, QByteArray> files;
    for (const auto &[key, content] : bundle.files) {
        files[key] = content;
    }
    return files;
}

// Every entry below a directory (relative path -> content; directories end with "/").
std::map<QString, QByteArray> tree(const QString &root)
{
    std::map<QString, QByteArray> entries;
    QStringList pending{root};
    while (!pending.isEmpty()) {
        const QString current = pending.takeLast();
        for (const QFileInfo &info :
             QDir(current).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            const QString relative = QDir(root).relativeFilePath(info.filePath());
            if (info.isSymLink()) {
                entries[relative] = "-> " + info.symLinkTarget().toUtf8();
            } else if (info.isDir()) {
                entries[relative + u'/'] = {};
                pending.append(info.filePath());
            } else {
                QFile file(info.filePath());
                EXPECT_TRUE(file.open(QIODevice::ReadOnly));
                entries[relative] = file.readAll();
            }
        }
    }
    return entries;
}

class AuthSnapshotTest : public ::testing::Test {
public:
    void writeLoginState(const QByteArray &tag) const
    {
        home.write(session + QStringLiteral("Cookies"), "uid=" + tag);
        home.write(session + QStringLiteral("Local Storage/leveldb/000003.log"), tag + "-storage");
        home.write(session + QStringLiteral("Local Storage/leveldb/LOCK"), "");
        home.write(session + QStringLiteral("Local Storage/leveldb/LOCKED-notes"), "kept");
    }

    [[nodiscard]] QString sessionDir() const { return paths.appSessionDir(); }

    static AuthBundle bundleOf(const QString &uid, const std::map<QString, QByteArray> &files)
    {
        AuthBundle bundle{uid, 1, {}};
        for (const auto &[key, content] : files) {
            bundle.files.emplace_back(key, content);
        }
        return bundle;
    }

    TempHome home;
    WorkBuddyPaths paths{home.file(QStringLiteral(".workbuddy"))};
    AuthSnapshotService service{paths};
};

TEST_F(AuthSnapshotTest, CaptureTakesBothItemsWithoutLockFiles)
{
    writeLoginState("A");
    const AuthBundle bundle = runTask(service.capture(uidA));

    EXPECT_EQ(bundle.uid, uidA);
    EXPECT_GT(bundle.capturedAt, 0);
    const std::map<QString, QByteArray> expected{{QStringLiteral("Cookies"), "uid=A"},
                                                 {QStringLiteral("Local Storage/leveldb/000003.log"), "A-storage"},
                                                 {QStringLiteral("Local Storage/leveldb/LOCKED-notes"), "kept"}};
    EXPECT_EQ(decodedFiles(bundle), expected);
    EXPECT_EQ(bundle.files.front().first, QStringLiteral("Cookies"));
    EXPECT_TRUE(bundle.isValid());
}

TEST_F(AuthSnapshotTest, CaptureRefusesWhatCannotBeSaved)
{
    struct Case {
        const char *name;
        std::function<void(const AuthSnapshotTest &)> arrange;
        QString uid;
        QString expected;
    };
    const QList<Case> cases{
        {"unsafe uid", [](const AuthSnapshotTest &t) { t.writeLoginState("A"); }, QStringLiteral("../x"),
         QStringLiteral("Invalid argument (uid): 账号 uid 包含非法路径字符。: \"../x\"")},
        {"no session directory", [](const AuthSnapshotTest &) {}, uidA,
         QStringLiteral("Bad state: WorkBuddy 登录态目录不存在。")},
        {"no Cookies",
         [](const AuthSnapshotTest &t) {
             t.home.write(session + QStringLiteral("Local Storage/leveldb/000003.log"), "x");
         },
         uidA, QStringLiteral("Bad state: 没有找到可保存的 Cookies 登录态。")},
        {"only LOCK files in Local Storage",
         [](const AuthSnapshotTest &t) {
             t.home.write(session + QStringLiteral("Cookies"), "uid=A");
             t.home.write(session + QStringLiteral("Local Storage/leveldb/LOCK"), "");
         },
         uidA, QStringLiteral("Bad state: 没有找到可保存的 Local Storage 登录态。")},
        {"Cookies is a link",
         [](const AuthSnapshotTest &t) {
             t.writeLoginState("A");
             QFile::remove(t.sessionDir() + QStringLiteral("/Cookies"));
             QFile::link(t.home.file(QStringLiteral("elsewhere")), t.sessionDir() + QStringLiteral("/Cookies"));
             t.home.write(QStringLiteral("elsewhere"), "uid=B");
         },
         uidA, QStringLiteral("Bad state: Cookies 不能是符号链接。")},
        {"link inside Local Storage",
         [](const AuthSnapshotTest &t) {
             t.writeLoginState("A");
             QFile::link(t.home.file(QStringLiteral("elsewhere")),
                         t.sessionDir() + QStringLiteral("/Local Storage/leveldb/extra"));
         },
         uidA, QStringLiteral("Bad state: Local Storage 包含符号链接。")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(home.file(QStringLiteral(".workbuddy"))).removeRecursively();
        c.arrange(*this);
        try {
            runTask(service.capture(c.uid));
            ADD_FAILURE() << "capture succeeded";
        } catch (const AppError &error) {
            EXPECT_EQ(error.text(), c.expected);
        }
    }
}

TEST_F(AuthSnapshotTest, RestoreReplacesBothItemsAndLeavesNothingBehind)
{
    writeLoginState("A");
    home.write(session + QStringLiteral("Partitions/wb-webview-x/keep"), "other");
    const AuthBundle target = bundleOf(uidA, {{QStringLiteral("Cookies"), "uid=B"},
                                              {QStringLiteral("Local Storage/leveldb/000005.ldb"), "B-storage"}});

    runTask(service.restore(target));

    const std::map<QString, QByteArray> expected{
        {QStringLiteral("Cookies"), "uid=B"},
        {QStringLiteral("Local Storage/"), {}},
        {QStringLiteral("Local Storage/leveldb/"), {}},
        {QStringLiteral("Local Storage/leveldb/000005.ldb"), "B-storage"},
        {QStringLiteral("Partitions/"), {}},
        {QStringLiteral("Partitions/wb-webview-x/"), {}},
        {QStringLiteral("Partitions/wb-webview-x/keep"), "other"},
    };
    EXPECT_EQ(tree(sessionDir()), expected);
    EXPECT_EQ(modeOf(sessionDir() + QStringLiteral("/Cookies")), 0600u);
    EXPECT_EQ(modeOf(sessionDir() + QStringLiteral("/Local Storage/leveldb")), 0700u);
    EXPECT_EQ(modeOf(sessionDir() + QStringLiteral("/Local Storage/leveldb/000005.ldb")), 0600u);
}

TEST_F(AuthSnapshotTest, RestoreInstallsIntoAnEmptyProfile)
{
    const AuthBundle target =
        bundleOf(uidA, {{QStringLiteral("Cookies"), "uid=B"}, {QStringLiteral("Local Storage/a"), "B"}});
    runTask(service.restore(target));
    EXPECT_EQ(home.read(session + QStringLiteral("Cookies")), "uid=B");
    EXPECT_EQ(home.read(session + QStringLiteral("Local Storage/a")), "B");
}

TEST_F(AuthSnapshotTest, FailedSwapPutsTheOldItemsBack)
{
    // Fixed stamps make the backup path predictable, so it can be taken beforehand.
    const qint64 stamp = 1234567;
    AuthSnapshotService fixed(paths, [] { return stamp; });
    const AuthBundle target =
        bundleOf(uidA, {{QStringLiteral("Cookies"), "uid=B"}, {QStringLiteral("Local Storage/a"), "B"}});
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QString expected;
    };
    const QString backupTaken = sessionDir() + QStringLiteral("/Local Storage.tavrolin-backup-1234567");
    const QList<Case> cases{
        {"live Local Storage is a link",
         [&] {
             QDir(sessionDir() + QStringLiteral("/Local Storage")).removeRecursively();
             home.write(QStringLiteral("real-storage/a"), "A");
             QFile::link(home.file(QStringLiteral("real-storage")), sessionDir() + QStringLiteral("/Local Storage"));
         },
         QStringLiteral("Bad state: Local Storage 不能是符号链接。")},
        {"backup path taken",
         [&] { home.write(session + QStringLiteral("Local Storage.tavrolin-backup-1234567"), "x"); },
         QStringLiteral("Bad state: Local Storage 的临时备份路径已存在。")},
        {"no Cookies before",
         [&] {
             QFile::remove(sessionDir() + QStringLiteral("/Cookies"));
             home.write(session + QStringLiteral("Local Storage.tavrolin-backup-1234567"), "x");
         },
         QStringLiteral("Bad state: Local Storage 的临时备份路径已存在。")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(home.file(QStringLiteral(".workbuddy"))).removeRecursively();
        QDir(home.file(QStringLiteral("real-storage"))).removeRecursively();
        writeLoginState("A");
        c.arrange();
        const auto before = tree(sessionDir());
        try {
            runTask(fixed.restore(target));
            ADD_FAILURE() << "restore succeeded";
        } catch (const AppError &error) {
            EXPECT_EQ(error.text(), c.expected);
        }
        EXPECT_EQ(tree(sessionDir()), before);
    }
    EXPECT_TRUE(QFileInfo::exists(backupTaken));
}

TEST_F(AuthSnapshotTest, InvalidBundleIsRefusedBeforeAnythingChanges)
{
    writeLoginState("A");
    const auto before = tree(sessionDir());
    const QList<AuthBundle> bundles{
        bundleOf(uidA, {{QStringLiteral("Cookies"), "only cookies"}}),
        bundleOf(uidA, {{QStringLiteral("Cookies"), "x"}, {QStringLiteral("Local Storage/../../escape"), "x"}}),
        AuthBundle{uidA,
                   1,
                   {{QStringLiteral("Cookies"), QByteArray("one")},
                    {QStringLiteral("Local Storage/a"), QByteArray("A")},
                    {QStringLiteral("Cookies"), QByteArray("two")}}},
    };
    for (const AuthBundle &bundle : bundles) {
        try {
            runTask(service.restore(bundle));
            ADD_FAILURE() << "restore succeeded";
        } catch (const AppError &error) {
            EXPECT_EQ(error.text(), QStringLiteral("Bad state: 认证快照无效。"));
        }
    }
    EXPECT_EQ(tree(sessionDir()), before);
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("escape"))));
}

// A sparse file makes a login state over the limit without filling the disk.
TEST_F(AuthSnapshotTest, LoginStateOverTheLimitIsRefusedNamingItsSize)
{
    writeLoginState("A");
    QFile large(Fs::join({sessionDir(), QStringLiteral("Local Storage/leveldb/000009.ldb")}));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    ASSERT_TRUE(large.resize(AuthSnapshotService::maxLoginStateBytes));
    large.close();
    const QString expected = QStringLiteral("Bad state: WorkBuddy 的登录态有 1.0 GiB，超过可保存的上限 1.0 GiB。");
    try {
        service.ensureSavable();
        ADD_FAILURE() << "a login state over the limit was accepted";
    } catch (const AppError &error) {
        EXPECT_EQ(error.text(), expected);
    }
    try {
        runTask(service.capture(uidA));
        ADD_FAILURE() << "a login state over the limit was captured";
    } catch (const AppError &error) {
        EXPECT_EQ(error.text(), expected);
    }

    ASSERT_TRUE(large.resize(AuthSnapshotService::maxLoginStateBytes - 64 * 1024));
    EXPECT_NO_THROW(service.ensureSavable());
}

TEST_F(AuthSnapshotTest, ReadOnlyProfileFailsWhileStagingAndChangesNothing)
{
    writeLoginState("A");
    const auto before = tree(sessionDir());
    const ReadOnlyDir readOnly(sessionDir());
    if (!readOnly.effective()) {
        GTEST_SKIP() << "cannot make a directory read-only here";
    }
    const AuthBundle target =
        bundleOf(uidA, {{QStringLiteral("Cookies"), "uid=B"}, {QStringLiteral("Local Storage/a"), "B"}});
    try {
        runTask(service.restore(target));
        ADD_FAILURE() << "restore succeeded";
    } catch (const FileSystemError &error) {
        EXPECT_TRUE(error.text().startsWith(QStringLiteral("FileSystemException: Creation failed")))
            << error.text().toStdString();
    }
    EXPECT_EQ(tree(sessionDir()), before);
}

TEST_F(AuthSnapshotTest, ClearActiveSessionRemovesItemsButNotLinks)
{
    runTask(service.clearActiveSession()); // no profile at all: nothing to do
    writeLoginState("A");
    home.write(session + QStringLiteral("Partitions/p/keep"), "x");
    runTask(service.clearActiveSession());
    EXPECT_EQ(tree(sessionDir()).count(QStringLiteral("Cookies")), 0u);
    EXPECT_EQ(tree(sessionDir()).count(QStringLiteral("Local Storage/")), 0u);
    EXPECT_EQ(tree(sessionDir()).count(QStringLiteral("Partitions/p/keep")), 1u);

    home.write(QStringLiteral("target"), "t");
    QFile::link(home.file(QStringLiteral("target")), sessionDir() + QStringLiteral("/Cookies"));
    runTask(service.clearActiveSession());
    EXPECT_TRUE(QFileInfo(sessionDir() + QStringLiteral("/Cookies")).isSymLink());
    EXPECT_EQ(home.read(QStringLiteral("target")), "t");
}

TEST_F(AuthSnapshotTest, ProfileReaderRefreshesFromAMatchingSnapshotOnly)
{
    AccountProfileReader reader(paths);
    AccountProfile existing{uidA, QStringLiteral("old"), QStringLiteral("team"), QStringLiteral("pro"), 42, 7, 9.5};
    const QString snapshot = QStringLiteral(".workbuddy/storage/skeleton/account-snapshot.json");

    const AccountProfile missing = runTask(reader.read(uidA, existing));
    EXPECT_EQ(missing.nickname, QStringLiteral("old"));
    EXPECT_EQ(missing.type, QStringLiteral("team"));
    EXPECT_EQ(missing.createdAt, 42);
    EXPECT_GT(missing.lastUsedAt.value_or(0), 7);
    EXPECT_EQ(missing.cachedCredits, std::nullopt);

    home.write(snapshot,
               R"({"primary":{"uid":"11111111-1111-4111-8111-111111111111","nickname":"Neo","editionType":7}})");
    const AccountProfile fresh = runTask(reader.read(uidA, existing));
    EXPECT_EQ(fresh.nickname, QStringLiteral("Neo"));
    EXPECT_EQ(fresh.type, QStringLiteral("team"));
    EXPECT_EQ(fresh.editionType, QStringLiteral("7"));
    EXPECT_EQ(fresh.createdAt, 42);
    EXPECT_EQ(fresh.cachedCredits, std::nullopt);

    for (const QByteArray &other :
         {QByteArray(R"({"primary":{"uid":"someone-else","nickname":"X"}})"), QByteArray("{not json")}) {
        home.write(snapshot, other);
        EXPECT_EQ(runTask(reader.read(uidA, existing)).nickname, QStringLiteral("old"));
    }
}

TEST_F(AuthSnapshotTest, ProfileReaderKeepsWhatTheSnapshotLeavesOut)
{
    AccountProfileReader reader(paths);
    const AccountProfile existing{uidA, QStringLiteral("old"), QStringLiteral("team"), QStringLiteral("pro"), 42, 7,
                                  9.5};
    using Field = std::optional<QString> (*)(const AccountProfile &);
    const std::pair<std::string_view, Field> members[] = {
        {"nickname", [](const AccountProfile &profile) { return std::optional(profile.nickname); }},
        {"type", [](const AccountProfile &profile) { return profile.type; }},
        {"editionType", [](const AccountProfile &profile) { return profile.editionType; }},
    };
    // The member as the snapshot holds it (none: left out), and what is read (none: the saved value).
    const std::pair<std::optional<std::string_view>, std::optional<QString>> forms[] = {
        {std::nullopt, std::nullopt},
        {"null", std::nullopt},
        {R"("")", QString()},
        {R"("Neo")", QStringLiteral("Neo")},
    };
    for (const auto &changed : members) {
        const std::string member(changed.first);
        for (const auto &[json, read] : forms) {
            SCOPED_TRACE(member + " " + std::string(json.value_or("left out")));
            std::string primary = R"({"uid":")" + uidA.toStdString() + '"';
            if (json) {
                primary += ",\"" + member + "\":" + std::string(*json);
            }
            home.write(QStringLiteral(".workbuddy/storage/skeleton/account-snapshot.json"),
                       QByteArray::fromStdString(R"({"primary":)" + primary + "}}"));

            const AccountProfile profile = runTask(reader.read(uidA, existing));
            for (const auto &[name, field] : members) {
                const std::optional<QString> expected = name == changed.first && read ? read : field(existing);
                EXPECT_EQ(field(profile), expected) << name;
            }
        }
    }
}

} // namespace
