#include "run_task.h"
#include "support/temp_home.h"
#include "support/workbuddy_fixture.h"

#include "core/errors.h"
#include "core/utils/sqlite_db.h"
#include "services/switching/session_sync_service.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <sqlite3.h>

#include <utime.h>

namespace {

const QString uidA = QStringLiteral("11111111-1111-4111-8111-111111111111");
const QString uidB = QStringLiteral("22222222-2222-4222-8222-222222222222");

class SessionSyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        createWorkBuddyDb(db(), {{QStringLiteral("s1"), uidA},
                                 {QStringLiteral("s2"), std::nullopt},
                                 {QStringLiteral("s3"), uidB},
                                 {QStringLiteral("r1"), uidA, QStringLiteral("remote")}});
    }

    [[nodiscard]] QString db() const { return workbuddyPaths.dbFile(); }
    [[nodiscard]] QStringList backups() const
    {
        return QDir(service.hiddenBackupsDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    [[nodiscard]] QString errorOfSync(const SessionSyncService &sync, const QString &uid) const
    {
        try {
            runTask(sync.syncTo(uid));
        } catch (const AppError &error) {
            return error.text();
        }
        return QStringLiteral("(no error)");
    }

    TempHome home;
    MacOSPaths paths = home.paths();
    WorkBuddyPaths workbuddyPaths{paths.workbuddyRoot()};
    qint64 now = 1000;
    SessionSyncService service{paths, workbuddyPaths, [this] { return now; }};
};

// A database whose pages are intact but whose integrity check reports a problem.
void orphanAnIndex(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE filler (x TEXT); CREATE INDEX filler_x ON filler (x);"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
                 " INSERT INTO filler SELECT printf('%0100d', i) FROM n;"
                 "PRAGMA writable_schema = ON; DELETE FROM sqlite_master WHERE name = 'filler_x';",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

TEST_F(SessionSyncTest, HandsLocalSessionsToTheTargetAfterAVerifiedBackup)
{
    const auto before = sessionOwners(db());
    runTask(service.syncTo(QStringLiteral("  ") + uidB + QStringLiteral(" ")));

    const QMap<QString, std::optional<QString>> expected{{QStringLiteral("s1"), uidB},
                                                         {QStringLiteral("s2"), uidB},
                                                         {QStringLiteral("s3"), uidB},
                                                         {QStringLiteral("r1"), uidA}};
    EXPECT_EQ(sessionOwners(db()), expected);

    ASSERT_EQ(backups(), QStringList{QStringLiteral("1000-workbuddy.db")});
    const QString backup = service.hiddenBackupsDir() + QStringLiteral("/1000-workbuddy.db");
    EXPECT_EQ(sessionOwners(backup), before);
    EXPECT_EQ(modeOf(backup), 0600u);
    EXPECT_EQ(modeOf(service.hiddenBackupsDir()), 0700u);
    EXPECT_TRUE(service.hiddenBackupsDir().startsWith(home.vaultDir()));
}

TEST_F(SessionSyncTest, RefusesAnEmptyTargetOrAMissingDatabase)
{
    EXPECT_EQ(errorOfSync(service, QStringLiteral("   ")),
              QStringLiteral("Invalid argument (targetUserId): 不能为空: \"   \""));
    EXPECT_FALSE(QFileInfo::exists(service.hiddenBackupsDir()));

    QFile::remove(db());
    EXPECT_EQ(errorOfSync(service, uidB),
              QStringLiteral("FileSystemException: 未找到 workbuddy.db, path = '%1'").arg(db()));
    EXPECT_FALSE(QFileInfo::exists(service.hiddenBackupsDir()));
}

TEST_F(SessionSyncTest, NamesBackupsUniquelyAndKeepsTheTwoNewest)
{
    runTask(service.syncTo(uidB));
    runTask(service.syncTo(uidA));
    EXPECT_EQ(backups(), (QStringList{QStringLiteral("1000-1-workbuddy.db"), QStringLiteral("1000-workbuddy.db")}));
    EXPECT_GT(SessionSyncService::backupOrder(QStringLiteral("1000-1-workbuddy.db")),
              SessionSyncService::backupOrder(QStringLiteral("1000-workbuddy.db")));

    QDir(service.hiddenBackupsDir()).removeRecursively();
    for (const char *name :
         {"100-workbuddy.db", "100-1-workbuddy.db", "99-workbuddy.db", "notes.txt", "old-workbuddy.db"}) {
        home.write(QStringLiteral("Library/Application Support/Tavrolin/.session-sync-backups/") + QLatin1String(name),
                   "x");
    }
    // An unnumbered backup is ordered by its modification time (here: the epoch).
    const QString old = service.hiddenBackupsDir() + QStringLiteral("/old-workbuddy.db");
    utimbuf times{0, 0};
    ::utime(QFile::encodeName(old).constData(), &times);
    EXPECT_EQ(SessionSyncService::backupOrder(old), 0);

    now = 200;
    runTask(service.syncTo(uidB));
    EXPECT_EQ(backups(), (QStringList{QStringLiteral("100-1-workbuddy.db"), QStringLiteral("200-workbuddy.db"),
                                      QStringLiteral("notes.txt")}));
}

TEST_F(SessionSyncTest, CorruptDatabaseFailsBothCopiesAndChangesNothing)
{
    home.write(QStringLiteral(".workbuddy/workbuddy.db"), QByteArray(8192, 'x'));
    const QString missingTool = home.file(QStringLiteral("no-such/sqlite3"));
    SessionSyncService withoutTool(
        paths, workbuddyPaths, [this] { return now; }, missingTool);

    const QString libraryPart =
        QStringLiteral("Bad state: 无法备份 WorkBuddy 数据库。SQLite 库错误: SqliteException(26): ");
    const QString withSystemTool = errorOfSync(service, uidB);
    EXPECT_TRUE(withSystemTool.startsWith(libraryPart)) << withSystemTool.toStdString();
    EXPECT_TRUE(withSystemTool.contains(QStringLiteral("；系统备份错误: FileSystemException: ")))
        << withSystemTool.toStdString();
    EXPECT_TRUE(withSystemTool.contains(QStringLiteral("file is not a database"))) << withSystemTool.toStdString();

    const QString withoutSystemTool = errorOfSync(withoutTool, uidB);
    EXPECT_TRUE(withoutSystemTool.startsWith(libraryPart));
    EXPECT_TRUE(withoutSystemTool.endsWith(
        QStringLiteral("；系统备份错误: FileSystemException: 未找到系统 sqlite3, path = ''")))
        << withoutSystemTool.toStdString();

    EXPECT_TRUE(backups().isEmpty());
    EXPECT_EQ(home.read(QStringLiteral(".workbuddy/workbuddy.db")), QByteArray(8192, 'x'));
}

TEST_F(SessionSyncTest, SystemToolThatWritesNothingIsCaught)
{
    home.write(QStringLiteral(".workbuddy/workbuddy.db"), QByteArray(8192, 'x'));
    SessionSyncService quietTool(
        paths, workbuddyPaths, [this] { return now; }, QStringLiteral("/bin/true"));
    EXPECT_EQ(errorOfSync(quietTool, uidB), QStringLiteral("FileSystemException: 会话同步备份未生成, path = ''"));
}

TEST_F(SessionSyncTest, FailedIntegrityCheckDropsTheBackupAndLeavesTheDatabase)
{
    orphanAnIndex(db());
    const auto before = sessionOwners(db());
    const QString error = errorOfSync(service, uidB);
    EXPECT_TRUE(error.startsWith(QStringLiteral("FileSystemException: 会话同步备份校验失败: "))) << error.toStdString();
    EXPECT_TRUE(error.endsWith(QStringLiteral(", path = '%1/1000-workbuddy.db'").arg(service.hiddenBackupsDir())));
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_EQ(sessionOwners(db()), before);
}

TEST_F(SessionSyncTest, LockHeldByAnotherWriterFailsTheHandOverAfterTheBusyTimeout)
{
    const SqliteDb holder(db(), SQLITE_OPEN_READWRITE);
    holder.exec("BEGIN IMMEDIATE");
    const auto before = sessionOwners(db());
    EXPECT_EQ(errorOfSync(service, uidB), QStringLiteral("SqliteException(5): database is locked"));
    holder.exec("ROLLBACK");
    EXPECT_EQ(sessionOwners(db()), before);
}

TEST_F(SessionSyncTest, BackupWaitsForABusySource)
{
    const SqliteDb holder(db(), SQLITE_OPEN_READWRITE);
    holder.exec("BEGIN EXCLUSIVE");
    QTimer::singleShot(700, [&holder] { holder.exec("COMMIT"); });
    runTask(service.syncTo(uidB));
    EXPECT_EQ(sessionOwners(db()).value(QStringLiteral("s1")), uidB);
    EXPECT_EQ(backups().size(), 1);
}

TEST_F(SessionSyncTest, SystemToolBacksUpToAPathWithQuotes)
{
    EXPECT_EQ(SessionSyncService::escapeForDotCommand(QStringLiteral("a\\b\"c")), QStringLiteral("a\\\\b\\\"c"));

    const QString directory = home.file(QStringLiteral("odd \"dir\""));
    QDir().mkpath(directory);
    const QString backup = directory + QStringLiteral("/x-workbuddy.db");
    runTask(service.createBackupWithSystemSqlite(backup));
    EXPECT_EQ(sessionOwners(backup), sessionOwners(db()));
    EXPECT_EQ(runTask(service.integrityCheck(backup)), QStringLiteral("ok"));
}

} // namespace
