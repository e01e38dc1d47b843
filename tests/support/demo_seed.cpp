// tavrolin-demo-seed <home>: fills a sandbox HOME with two saved accounts (through the real
// vault, each with the access token the demo web service accepts for it), cached credits,
// and a WorkBuddy tree signed in as the first account: its login state, account snapshot and
// a database with six weeks of usage. Login states are real SQLite Cookies and leveldb Local
// Storage, the live one as big as a real one (about 31 MB), the saved ones a few MB. Together
// with the WorkBuddy stand-in and the demo web service (scripts/run.sh --demo) the window can
// be seen working, switches and added accounts included, on a machine without WorkBuddy.
#include "facade/app_services.h"
#include "core/utils/atomic_file.h"
#include "core/utils/fs.h"
#include "core/utils/clock.h"
#include "core/utils/jsonx.h"
#include "core/utils/sqlite_db.h"
#include "demo_accounts.h"
#include "login_state.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QDir>

#include <sqlite3.h>

#include <cstdio>

namespace {

// A saved account's login state: real Cookies and leveldb, smaller than the live one.
AuthBundle demoBundle(const QString &uid)
{
    return AuthBundle{uid, Clock::nowMs(), generatedLoginState(uid, LoginStateShape::ofTotal(4 * 1024 * 1024))};
}

QCoro::Task<void> seed(AccountStore *store, QList<DemoAccount> accounts)
{
    for (const DemoAccount &account : accounts) {
        AccountProfile profile;
        profile.uid = account.uid;
        profile.nickname = account.nickname;
        profile.type = account.type;
        profile.editionType = account.editionType;
        profile.createdAt = Clock::nowMs();
        // Added through the browser first, then switched away from once.
        co_await store->saveAuthorized(profile, DemoAccounts::credentialOf(account.uid));
        co_await store->save(profile, demoBundle(account.uid));
        co_await store->saveCachedCredits(account.uid, account.credits);
    }
}

// Local sessions of the signed-in account: a few requests a day over six weeks.
void seedUsage(const WorkBuddyPaths &workbuddy, const QString &uid)
{
    Fs::createDirectories(workbuddy.root());
    const SqliteDb db(workbuddy.dbFile(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    db.exec("CREATE TABLE sessions (id TEXT PRIMARY KEY, user_id TEXT, transport TEXT);"
            "CREATE TABLE session_usage (session_id TEXT, used INTEGER, updated_at INTEGER, credit_json TEXT);"
            "BEGIN;");
    const qint64 now = Clock::nowMs();
    constexpr qint64 day = 86'400'000;
    for (int age = 0; age < 42; ++age) {
        const int sessionsThatDay = (age * 7 + 3) % 5;
        for (int n = 0; n < sessionsThatDay; ++n) {
            const QString session = QStringLiteral("demo-%1-%2").arg(age).arg(n);
            const double credits = 2.5 + ((age * 13 + n * 5) % 17);
            const qint64 tokens = 4000 + ((age * 7919 + n * 104729) % 60000);
            const QString requestId =
                QStringLiteral("%1%2").arg(age, 16, 16, QLatin1Char('0')).arg(n, 16, 16, QLatin1Char('0'));
            const QByteArray sql = QStringLiteral("INSERT INTO sessions VALUES ('%1', '%2', 'local');"
                                                  "INSERT INTO session_usage VALUES ('%1', %3, %4, '{\"%5\": %6}');")
                                       .arg(session, uid)
                                       .arg(tokens)
                                       .arg(now - age * day - n * 3'600'000)
                                       .arg(requestId)
                                       .arg(credits)
                                       .toUtf8();
            db.exec(sql.constData());
        }
    }
    db.exec("COMMIT;");
}

// WorkBuddy's account snapshot of the account it has loaded.
QByteArray accountSnapshot(const DemoAccount &account)
{
    const Json primary = {{"version", 1},
                          {"uid", account.uid.toStdString()},
                          {"nickname", account.nickname.toStdString()},
                          {"type", account.type.toStdString()},
                          {"editionType", account.editionType.toStdString()},
                          {"savedAt", Clock::nowMs()}};
    return JsonX::encodeCompact(Json{{"primary", primary}});
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tavrolin-demo-seed <home>\n");
        return 2;
    }
    const QString home = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QList<DemoAccount> accounts = DemoAccounts::seeded();
    try {
        AppServices services{MacOSPaths(home)};
        runTask(seed(&services.store(), accounts));
        const WorkBuddyPaths workbuddy(services.paths().workbuddyRoot());
        // The live login state is as big as a real one, so a switch moves realistic sizes.
        writeRealisticLoginState(workbuddy.appSessionDir(), accounts.first().uid, LoginStateShape::realistic());
        seedUsage(workbuddy, accounts.first().uid);
        const QString snapshot = workbuddy.accountSnapshotFile();
        Fs::createDirectories(QFileInfo(snapshot).path());
        writeInPlace(snapshot, accountSnapshot(accounts.first()));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "tavrolin-demo-seed: %s\n", error.what());
        return 1;
    }
    std::printf("%s\n", qPrintable(home));
    return 0;
}
