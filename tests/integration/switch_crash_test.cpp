/*
 * Checks that killing an account switch from A to B at any step boundary loses no account and
 * leaves no half-finished state. A first driver run with killAt 0 is never killed and reports
 * every point it passes. Then, for each reported point, a fresh Scenario is built and the driver
 * is killed at that point. faultsAfterCrash then checks the WorkBuddy processes, the vault files,
 * each account's login state, workbuddy.db's integrity and the session owners. Last, it makes a
 * fresh switch. Points from switch.after-start on expect one WorkBuddy running B, and earlier
 * points expect none.
 */
#include "run_task.h"
#include "support/qt_print.h"
#include "support/switch_scenario.h"
#include "support/temp_home.h"
#include "support/workbuddy_fixture.h"

#include "facade/app_services.h"
#include "core/errors.h"
#include "core/utils/jsonx.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <sqlite3.h>

#include <iostream>

namespace {

using namespace SwitchScenario;

// Every step boundary the switch passes; the driver must reach each of them.
const QStringList expectedPoints{
    QStringLiteral("switch.after-stop"),
    QStringLiteral("switch.after-leaving-auth-document"),
    QStringLiteral("switch.after-leaving-save"),
    QStringLiteral("switch.after-leaving-snapshot"),
    QStringLiteral("switch.after-target-auth-document"),
    QStringLiteral("switch.after-target-login"),
    QStringLiteral("switch.after-target-snapshot"),
    QStringLiteral("switch.after-session-sync"),
    QStringLiteral("switch.after-start"),
    QStringLiteral("switch.after-target-loaded"),
    QStringLiteral("write-atomic.after-temp-write"),
    QStringLiteral("write-atomic.after-fsync"),
    QStringLiteral("write-atomic.after-rename"),
    QStringLiteral("restore.after-stage"),
    QStringLiteral("restore.after-move-aside"),
    QStringLiteral("restore.after-install"),
    QStringLiteral("restore.after-backups-removed"),
    QStringLiteral("session-sync.before-backup"),
    QStringLiteral("session-sync.after-backup"),
    QStringLiteral("session-sync.after-integrity-check"),
    QStringLiteral("session-sync.after-begin"),
    QStringLiteral("session-sync.before-commit"),
    QStringLiteral("session-sync.after-commit"),
};

// One driver run. killed is set only when QProcess reports a crash exit, which a kill produces.
// points holds the labels in the order they were reached, and output keeps the whole transcript
// for failure messages.
struct DriverRun {
    bool killed = false;
    // Stays -1 in the default run returned when the output file cannot be created.
    int exitCode = -1;
    QStringList points;
    QString output;
};

// Runs the crash driver for a switch to B, killed at the killAt-th point (0: never).
DriverRun runDriver(long killAt)
{
    // A file, not a pipe: the WorkBuddy the driver starts may inherit its output.
    QTemporaryFile output;
    // On failure a default DriverRun is returned, with killed false and no points, so the caller's
    // check on the kill fails too.
    if (!output.open()) {
        ADD_FAILURE() << "cannot create the driver's output file";
        return {};
    }
    QProcess process;
    process.setStandardOutputFile(output.fileName());
    process.setStandardErrorFile(output.fileName(), QIODevice::Append);
    // The driver gets B's uid and the 1-based kill index as its two arguments.
    process.start(QStringLiteral(TAVROLIN_CRASH_DRIVER_PATH), {uidB, QString::number(killAt)});
    // Waits at most 180000 ms; on timeout the driver is killed and waited for before the run is
    // read.
    if (!process.waitForFinished(180000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "the crash driver did not finish";
    }
    DriverRun run;
    // A crash exit marks a process ended by a signal, so a normal exit, even with a non-zero code,
    // does not count as killed.
    run.killed = process.exitStatus() == QProcess::CrashExit;
    run.exitCode = process.exitCode();
    run.output = QString::fromUtf8(output.readAll());
    // Only lines starting with "point " name a boundary; mid(6) drops those six characters, so
    // "point switch.after-stop" gives "switch.after-stop".
    for (const QString &line : run.output.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QStringLiteral("point "))) {
            run.points.append(line.mid(6));
        }
    }
    return run;
}

QString integrityOf(const QString &path)
{
    // Read-write, as WorkBuddy opens it: a hot journal left by the kill is rolled back.
    sqlite3 *db = nullptr;
    QString result = QStringLiteral("(cannot open)");
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        // Only the first row is read: a sound database gives the single row "ok", so any other
        // first row already means damage.
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        } else {
            result = QString::fromUtf8(sqlite3_errmsg(db));
        }
        sqlite3_finalize(statement);
    }
    // Runs whether or not the open succeeded, since sqlite3_open_v2 can hand back a handle even
    // when it fails, and closing a null handle does nothing.
    sqlite3_close(db);
    return result;
}

// A, signed in, with WorkBuddy (the stand-in) running; B saved in the vault.
class Scenario {
public:
    // The steps run in order. The vault and WorkBuddy's places are seeded through a short-lived
    // AppServices, and the bulk file is added. The session owners are recorded before standIn
    // starts. Then the test waits for standIn's first report and clears it before any driver runs.
    // snapshotBefore is read after the start so it holds the snapshot as the running app left it.
    Scenario()
    {
        AppServices services(home.paths(), shortTimings());
        seedSwitchScenario(home, services.store());
        // Megabytes of login state, as real accounts have, so that the kills land while
        // large files are being sealed, staged and swapped.
        home.write(bulkFile, bulk);
        ownersBefore = sessionOwners(db());
        standIn.start();
        if (!standIn.waitForReport().has_value()) {
            ADD_FAILURE() << "the stand-in did not start";
        }
        standIn.clearReport();
        snapshotBefore = contentAt(home, snapshotFile);
    }

    [[nodiscard]] QString db() const { return home.file(dbFile); }

    // A's large file is in WorkBuddy's places while A is signed in there, or in the vault.
    [[nodiscard]] bool bulkKept(AccountStore &store) const
    {
        if (contentAt(home, cookies) == cookiesOf(uidA) && contentAt(home, bulkFile) == bulk) {
            return true;
        }
        const std::optional<AuthBundle> saved = runTask(store.loadBundle(uidA));
        return saved &&
               std::find(saved->files.cbegin(), saved->files.cend(), std::pair(bulkKey, bulk)) != saved->files.cend();
    }

    const QString bulkKey = QStringLiteral("Local Storage/leveldb/000005.ldb");
    const QString bulkFile = QStringLiteral(".workbuddy/app/session/") + bulkKey;
    // 4 MiB of 'L' followed by "42", 4194306 bytes in all; a copy cut short anywhere differs from
    // it.
    const QByteArray bulk = QByteArray(4 * 1024 * 1024, 'L') + QByteArray::number(42);

    // What a crash must never do, as a list of faults (empty when everything held).
    QStringList faultsAfterCrash(bool workBuddyExpected)
    {
        QStringList faults;
        const auto check = [&faults](bool held, const QString &fault) {
            if (!held) {
                faults.append(fault);
            }
        };
        checkWorkBuddyProcess(workBuddyExpected, check);
        // The files and the database are read only after standIn is gone, so no running process
        // changes them during the checks.
        standIn.kill();
        check(standIn.waitUntilGone(), QStringLiteral("the stand-in does not go away"));

        AppServices services(home.paths(), shortTimings());
        AccountStore &store = services.store();
        checkVault(store, check);
        check(loginStateKept(home, store, uidA, "A-storage"), QStringLiteral("A's login state is lost"));
        check(loginStateKept(home, store, uidB, "B-storage"), QStringLiteral("B's login state is lost"));
        check(bulkKept(store), QStringLiteral("A's large login file is lost"));
        // A's auth document must still be either in WorkBuddy's auth file or saved in the vault
        // under A.
        check(contentAt(home, authFile) == leavingAuthDocument() ||
                  runTask(store.loadAuthDocument(uidA)) == QString::fromUtf8(leavingAuthDocument()),
              QStringLiteral("A's auth document is lost"));
        const QString integrity = integrityOf(db());
        check(integrity == QStringLiteral("ok"), QStringLiteral("workbuddy.db: ") + integrity);
        const auto owners = sessionOwners(db());
        // The session hand-over must be all or nothing: either the owners recorded before, or s1,
        // s2 and s3 all belonging to B.
        check(owners == ownersBefore || owners == ownersAllLocalTo(uidB),
              QStringLiteral("the sessions are handed over only in part"));

        checkFreshSwitch(services, check);
        return faults;
    }

private:
    template <typename Check>
    void checkWorkBuddyProcess(bool expected, const Check &check) const
    {
        // Without an expected WorkBuddy, no process may run; with one, exactly one must run, and
        // its report must name B's uid.
        const int running = standIn.processCount();
        if (!expected) {
            check(running == 0, QStringLiteral("%1 WorkBuddy left running").arg(running));
            return;
        }
        check(running == 1, QStringLiteral("%1 WorkBuddy running instead of one").arg(running));
        const auto report = standIn.waitForReport();
        check(report && report->value(QStringLiteral("uid")).toString() == uidB,
              QStringLiteral("the running WorkBuddy did not load B"));
    }

    // The index and every account file open, each with its old or its new content.
    template <typename Check>
    void checkVault(AccountStore &store, const Check &check) const
    {
        // The index must decode to an array whose entries' uid members are exactly A then B, in
        // that order.
        const std::optional<Json> index =
            JsonX::tryDecode(contentAt(home, QStringLiteral("Library/Application Support/Tavrolin/accounts.json")));
        QStringList uids;
        if (index && index->is_array()) {
            for (const Json &entry : *index) {
                uids.append(JsonX::str(JsonX::member(entry, "uid")));
            }
        }
        check(uids == QStringList{uidA, uidB}, QStringLiteral("the index does not open with A and B"));

        // Splits a name into a uid and a kind; for example "x.account-snapshot" gives uid "x" and
        // kind "account-snapshot". Names with any other ending are skipped, and the final else
        // branch handles "oauth".
        static const QRegularExpression accountFile(QStringLiteral("^(.+)\\.(bin|oauth|auth|account-snapshot)$"));
        const QDir accounts(home.vaultDir() + QStringLiteral("/accounts"));
        for (const QString &name : accounts.entryList(QDir::Files | QDir::Hidden)) {
            const QRegularExpressionMatch match = accountFile.match(name);
            if (!match.hasMatch()) {
                continue; // a stray temporary file, never read
            }
            const QString uid = match.captured(1);
            const QString kind = match.captured(2);
            bool opens = false;
            if (kind == QStringLiteral("bin")) {
                opens = runTask(store.loadBundle(uid)).has_value();
            } else if (kind == QStringLiteral("auth")) {
                opens = runTask(store.loadAuthDocument(uid)).has_value();
            } else if (kind == QStringLiteral("account-snapshot")) {
                opens = runTask(store.loadAccountSnapshot(uid)).has_value();
            } else {
                opens = runTask(store.loadAuthorized(uid)).has_value();
            }
            check(opens, QStringLiteral("%1 does not open").arg(name));
        }
        const QByteArray storageA = savedStorage(store, uidA);
        // A's saved storage may hold its old or its new value; any other content is a mix of the
        // two.
        check(storageA == "A-old-storage" || storageA == "A-storage",
              QStringLiteral("A's saved login state is torn: ") + QString::fromUtf8(storageA));
        check(savedStorage(store, uidB) == "B-storage", QStringLiteral("B's saved login state changed"));
        const std::optional<QString> snapshotA = runTask(store.loadAccountSnapshot(uidA));
        // A missing snapshot is accepted; a saved one must match the snapshot read before the
        // crash, byte for byte.
        check(!snapshotA || snapshotA->toUtf8() == snapshotBefore, QStringLiteral("A's saved snapshot is torn"));
    }

    // After the crash the user simply switches again: that works and loses nothing.
    template <typename Check>
    void checkFreshSwitch(AppServices &services, const Check &check)
    {
        // When the switch throws, the test records the failure and returns at once, because the
        // checks after it assume B became current.
        try {
            const AccountSwitcherData data = runTask(services.switchTo(profileB()));
            check(data.currentUid == uidB, QStringLiteral("the fresh switch did not make B current"));
        } catch (const AppError &error) {
            check(false, QStringLiteral("the fresh switch failed: ") + error.text());
            return;
        }
        check(contentAt(home, cookies) == cookiesOf(uidB) && contentAt(home, storageFile) == "B-storage",
              QStringLiteral("the fresh switch did not put B's login state in place"));
        check(savedStorage(services.store(), uidA) == "A-storage",
              QStringLiteral("after the fresh switch A's saved login state is ") +
                  QString::fromUtf8(savedStorage(services.store(), uidA)));
        check(runTask(services.store().loadAuthDocument(uidA)) == QString::fromUtf8(leavingAuthDocument()),
              QStringLiteral("after the fresh switch A's saved auth document is not A's"));
        check(sessionOwners(db()) == ownersAllLocalTo(uidB),
              QStringLiteral("after the fresh switch the sessions are not B's"));
        // A completed switch leaves no .switch-in-progress marker in the vault.
        check(!QFileInfo::exists(home.vaultDir() + QStringLiteral("/.switch-in-progress")),
              QStringLiteral("the fresh switch left its marker behind"));
        const auto report = standIn.waitForReport();
        check(report && report->value(QStringLiteral("uid")).toString() == uidB,
              QStringLiteral("after the fresh switch WorkBuddy did not load B"));
    }

    static QByteArray leavingAuthDocument() { return authDocumentOf(uidA, QStringLiteral("www.workbuddy.example")); }

    [[nodiscard]] QMap<QString, std::optional<QString>> ownersAllLocalTo(const QString &uid) const
    {
        // Starts from the owners recorded before, so sessions other than s1, s2 and s3 keep their
        // owners, and only those three move to uid.
        QMap<QString, std::optional<QString>> owners = ownersBefore;
        for (const QString &id : {QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3")}) {
            owners[id] = uid;
        }
        return owners;
    }

    TempHome home;
    StandInApp standIn{home};
    QMap<QString, std::optional<QString>> ownersBefore;
    // A's snapshot as the running WorkBuddy left it.
    QByteArray snapshotBefore;
};

TEST(SwitchCrashTest, EveryKillPointKeepsEveryAccount)
{
    QStringList points;
    {
        Scenario scenario;
        // This Scenario is destroyed before the kill loop, so each kill starts from a freshly
        // seeded home.
        const DriverRun listing = runDriver(0);
        ASSERT_FALSE(listing.killed) << listing.output.toStdString();
        ASSERT_EQ(listing.exitCode, 0) << listing.output.toStdString();
        points = listing.points;
    }
    for (const QString &expected : expectedPoints) {
        EXPECT_TRUE(points.contains(expected)) << expected.toStdString() << " was never reached";
    }
    // Kills at or after this index are expected to leave one WorkBuddy running B; earlier kills
    // are expected to leave none.
    const qsizetype started = points.indexOf(QStringLiteral("switch.after-start"));
    ASSERT_GE(started, 0);

    int held = 0;
    for (qsizetype index = 0; index < points.size(); ++index) {
        const QString label = QStringLiteral("#%1 %2").arg(index + 1).arg(points.at(index));
        SCOPED_TRACE(label.toStdString());
        Scenario scenario;
        // The index is passed as index + 1 because 0 means "never kill".
        const DriverRun run = runDriver(long(index + 1));
        // A run counts only if it was killed, reported exactly index + 1 points, and reported this
        // point last, which proves the kill landed where it was meant to.
        if (!run.killed || run.points.size() != index + 1 || run.points.last() != points.at(index)) {
            ADD_FAILURE() << "the driver did not die at this point:\n" << run.output.toStdString();
            continue;
        }

        const QStringList faults = scenario.faultsAfterCrash(index >= started);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("; ")).toStdString();
        if (faults.isEmpty()) {
            ++held;
        }
    }
    // Prints the points tried and how many of them held, so the test log shows the coverage.
    std::cout << "kill points: " << points.join(QStringLiteral(", ")).toStdString() << '\n';
    std::cout << "kill points tried: " << points.size() << ", held: " << held << std::endl;
}

} // namespace
