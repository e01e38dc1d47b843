#include "core/errors.h"
#include "run_task.h"
#include "temp_vault.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/time.h>

namespace {

const QString indexPath = QStringLiteral("Library/Application Support/Tavrolin/accounts.json");

AccountProfile profile(const QString &uid, const QString &nickname = {})
{
    AccountProfile result;
    result.uid = uid;
    result.nickname = nickname;
    result.createdAt = 1700000000000;
    return result;
}

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(TAVROLIN_FIXTURES_DIR "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Saves the figure and tells whether the index on the disk held it when the caller resumed.
QCoro::Task<bool> creditsOnDiskWhenResumed(AccountStore *store, QString uid, double credits)
{
    co_await store->saveCachedCredits(uid, credits);
    const QList<AccountProfile> onDisk = co_await store->list();
    for (const AccountProfile &profile : onDisk) {
        if (profile.uid == uid) {
            co_return profile.cachedCredits == credits;
        }
    }
    co_return false;
}

class AccountIndexTest : public ::testing::Test, protected TempVault {
protected:
    QList<AccountProfile> list() { return runTask(store.list()); }
    void saveIndex(const QByteArray &content) { home.write(indexPath, content); }
    QByteArray index() const { return home.read(indexPath); }
};

} // namespace

TEST_F(AccountIndexTest, NoVaultListsEmptyAndCreatesNothing)
{
    EXPECT_TRUE(list().isEmpty());
    EXPECT_FALSE(QFile::exists(home.file("Library")));
}

TEST_F(AccountIndexTest, WritesTheExactPrettyFormatWithOwnerOnlyModes)
{
    AccountProfile first = profile("acc-1", "小明");
    first.type = "personal";
    first.cachedCredits = 100.0;
    AccountProfile second = profile("B_2-x");
    second.createdAt = 1700000000001;
    second.editionType = "pro";
    second.lastUsedAt = 1700000000500;
    second.cachedCredits = 12.5;
    runTask(store.saveAuthorized(first, "token-1"));
    runTask(store.saveAuthorized(second, "token-2"));

    EXPECT_EQ(index(), fixture("accounts_index.json"));
    EXPECT_EQ(list(), (QList<AccountProfile>{first, second}));
    EXPECT_EQ(modeOf(home.vaultDir()), 0700u);
    EXPECT_EQ(modeOf(home.vaultDir() + "/accounts"), 0700u);
    EXPECT_EQ(modeOf(home.file(indexPath)), 0600u);
    EXPECT_EQ(QDir(home.vaultDir()).entryList({"*.part", "*.backup"}, QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(AccountIndexTest, UnreadableIndexListsEmptyStaysUntilTheNextWriteReplacesIt)
{
    const QByteArray damaged[] = {QByteArray("not json"), QByteArray("{\"uid\":\"a\"}"),
                                  QByteArray("[{\"uid\":\"\xff\"}]"), QByteArray("[{\"uid\":\"a\"}"), QByteArray()};
    for (const QByteArray &content : damaged) {
        saveIndex(content);
        EXPECT_TRUE(list().isEmpty()) << content.toStdString();
        EXPECT_EQ(index(), content);
    }
    runTask(store.saveAuthorized(profile("fresh"), "token"));
    EXPECT_EQ(list(), QList<AccountProfile>{profile("fresh")});
}

TEST_F(AccountIndexTest, DamagedIndexIsKeptAsideWhenTheNextWriteReplacesIt)
{
    const QByteArray damaged = R"([{"uid":"lost-1","createdAt":1},{"uid":"lost-2","crea)";
    saveIndex(damaged);
    runTask(store.saveAuthorized(profile("fresh"), "token"));
    runTask(store.markUsed("fresh"));

    EXPECT_EQ(list().size(), 1);
    const QStringList kept = QDir(home.vaultDir()).entryList({"accounts.json.*.damaged"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    const QString keptPath = home.vaultDir() + "/" + kept.first();
    EXPECT_EQ(home.read("Library/Application Support/Tavrolin/" + kept.first()), damaged);
    EXPECT_EQ(modeOf(keptPath), 0600u);

    // Content that merely lists nothing is not damage.
    for (const QByteArray &content : {QByteArray(), QByteArray("[]")}) {
        saveIndex(content);
        runTask(store.saveAuthorized(profile("fresh"), "token"));
        EXPECT_EQ(QDir(home.vaultDir()).entryList({"*.damaged"}, QDir::Files).size(), 1);
    }
}

TEST_F(AccountIndexTest, UnsafeAndNonObjectEntriesAreDroppedAtTheNextWrite)
{
    saveIndex(
        R"([{"uid":"good","createdAt":1},{"uid":"../evil","createdAt":1},{"uid":"a.b"},7,"x",{"uid":"ok2","createdAt":2}])");
    const QList<AccountProfile> listed = list();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].uid, "good");
    EXPECT_EQ(listed[1].uid, "ok2");

    runTask(store.markUsed("good"));
    EXPECT_FALSE(index().contains("evil"));
    EXPECT_EQ(list().size(), 2);
}

TEST_F(AccountIndexTest, EmptyListIsWrittenAsBrackets)
{
    runTask(store.saveAuthorized(profile("only"), "token"));
    runTask(store.deleteAccount("only"));
    EXPECT_EQ(index(), "[]");
}

TEST_F(AccountIndexTest, SaveCachedCreditsAndMarkUsedTouchOnlyKnownAccountsWithFiniteValues)
{
    saveIndex(R"([{"uid":"a","nickname":"甲","createdAt":1}])");
    const QByteArray original = index();
    runTask(store.saveCachedCredits("a", std::numeric_limits<double>::quiet_NaN()));
    runTask(store.saveCachedCredits("a", std::numeric_limits<double>::infinity()));
    runTask(store.saveCachedCredits("missing", 5));
    runTask(store.markUsed("missing"));
    EXPECT_EQ(index(), original);

    runTask(store.saveCachedCredits("a", 5));
    EXPECT_TRUE(index().contains("\"cachedCredits\": 5.0"));
    // The same figure again leaves the file alone.
    const QString indexFile = home.file(indexPath);
    const struct timeval past[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(indexFile).constData(), past), 0);
    runTask(store.saveCachedCredits("a", 5));
    EXPECT_EQ(QFileInfo(indexFile).lastModified().toSecsSinceEpoch(), 1000000000);
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    runTask(store.markUsed("a"));
    const AccountProfile marked = list().first();
    EXPECT_GE(*marked.lastUsedAt, before);
    EXPECT_EQ(marked.cachedCredits, 5.0);
    EXPECT_EQ(marked.nickname, "甲");
}

TEST_F(AccountIndexTest, UnsafeUidFailsBeforeAnyFileIsTouched)
{
    for (const QString &uid : {QStringLiteral("../x"), QStringLiteral("a/b"), QString()}) {
        try {
            runTask(store.markUsed(uid));
            FAIL() << "accepted " << uid.toStdString();
        } catch (const ArgumentError &error) {
            EXPECT_EQ(error.text(),
                      QStringLiteral("Invalid argument (uid): 账号 uid 包含非法路径字符。: \"%1\"").arg(uid));
        }
        EXPECT_THROW(runTask(store.saveCachedCredits(uid, 1)), ArgumentError);
    }
    EXPECT_FALSE(QFile::exists(home.file("Library")));
}

TEST_F(AccountIndexTest, ReplacingAProfileKeepsItsPlaceAndStoredCredits)
{
    AccountProfile first = profile("a", "one");
    first.cachedCredits = 42.0;
    runTask(store.saveAuthorized(first, "t"));
    runTask(store.saveAuthorized(profile("b"), "t"));
    AccountProfile replacement = profile("a", "renamed");
    replacement.lastUsedAt = 3;
    runTask(store.saveAuthorized(replacement, "t2"));

    const QList<AccountProfile> listed = list();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].uid, "a");
    EXPECT_EQ(listed[0].nickname, "renamed");
    EXPECT_EQ(listed[0].cachedCredits, 42.0);
    EXPECT_EQ(listed[0].lastUsedAt, 3);

    AccountProfile withCredits = profile("a", "again");
    withCredits.cachedCredits = 1.5;
    runTask(store.saveAuthorized(withCredits, "t3"));
    EXPECT_EQ(list()[0].cachedCredits, 1.5);
}

TEST_F(AccountIndexTest, OverlappingUpdatesAllEndUpInTheIndex)
{
    QList<AccountProfile> accounts;
    for (int i = 0; i < 20; ++i) {
        accounts.append(profile(QStringLiteral("acc-%1").arg(i)));
    }
    std::vector<QCoro::Task<void>> saves;
    for (const AccountProfile &account : accounts) {
        saves.push_back(store.saveAuthorized(account, "token"));
    }
    for (auto &save : saves) {
        runTask(std::move(save));
    }

    std::vector<QCoro::Task<void>> updates;
    for (int i = 0; i < 20; ++i) {
        const QString uid = accounts[i].uid;
        updates.push_back(i % 2 == 0 ? store.saveCachedCredits(uid, i + 0.5) : store.markUsed(uid));
    }
    for (auto &update : updates) {
        runTask(std::move(update));
    }

    const QList<AccountProfile> listed = list();
    ASSERT_EQ(listed.size(), 20);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(listed[i].uid, accounts[i].uid);
        if (i % 2 == 0) {
            EXPECT_EQ(listed[i].cachedCredits, i + 0.5) << i;
        } else {
            EXPECT_TRUE(listed[i].lastUsedAt.has_value()) << i;
        }
    }
}

TEST_F(AccountIndexTest, EveryOverlappingIndexChangeIsOnTheDiskWhenItsCallerResumes)
{
    QStringList entries;
    for (int i = 0; i < 20; ++i) {
        entries.append(QStringLiteral(R"({"uid":"acc-%1","nickname":"","createdAt":1})").arg(i));
    }
    saveIndex('[' + entries.join(u',').toUtf8() + ']');

    std::vector<QCoro::Task<bool>> callers;
    for (int i = 0; i < 20; ++i) {
        callers.push_back(creditsOnDiskWhenResumed(&store, QStringLiteral("acc-%1").arg(i), i + 0.5));
    }
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(runTask(std::move(callers[i]))) << i;
    }
}

TEST_F(AccountIndexTest, AFailedIndexWriteFailsEveryChangeItCarried)
{
    saveIndex(R"([{"uid":"a","nickname":"","createdAt":1},{"uid":"b","nickname":"","createdAt":1}])");
    const QByteArray original = index();
    // A file where the accounts folder belongs makes every index write fail.
    const QString blocker = QStringLiteral("Library/Application Support/Tavrolin/accounts");
    home.write(blocker, "in the way");
    std::vector<QCoro::Task<void>> changes;
    changes.push_back(store.saveCachedCredits("a", 1));
    changes.push_back(store.saveCachedCredits("b", 2));
    changes.push_back(store.markUsed("a"));
    for (QCoro::Task<void> &change : changes) {
        EXPECT_THROW(runTask(std::move(change)), FileSystemError);
    }
    EXPECT_EQ(index(), original);

    ASSERT_TRUE(QFile::remove(home.file(blocker)));
    runTask(store.saveCachedCredits("b", 2));
    EXPECT_EQ(list().at(1).cachedCredits, 2.0);
}
