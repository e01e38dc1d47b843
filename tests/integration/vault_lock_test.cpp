/*
 * Tests the vault's cross-process lock against a helper program run through Driver, whose commands
 * are "hold", "probe" and "write". Two writing processes updating at once must lose nothing, and
 * the lock of a killed holder is free at once. Every AccountStore update blocked by a holder logs
 * its wait, fails with the busy message and leaves every vault file byte-identical. A waiting
 * update goes ahead once the holder dies, and holds nest within one process. VaultLog captures the
 * vault's log lines, while filesIn and changes compare snapshots of the vault directory.
 */
#include "run_task.h"
#include "support/qt_print.h"
#include "support/switch_scenario.h"
#include "support/temp_vault.h"
#include "support/vault_workload.h"
#include "support/workbuddy_fixture.h"

#include "facade/app_services.h"
#include "core/errors.h"
#include "core/utils/process_lock.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The exact busy message that StateError carries; the facade adds "Bad state: " in front of it.
const QString busy = QStringLiteral("账号库正被另一个 Tavrolin 进程使用，请稍后再试。");
const QString seeded = QStringLiteral("seeded");

// One run of vault_lock_driver in the test's HOME; killed if it still runs at the end.
class Driver {
public:
    explicit Driver(const QStringList &arguments)
    {
        // Merged channels let the transcript, and waitFor, see the lines from both stdout and
        // stderr.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(TAVROLIN_VAULT_LOCK_DRIVER_PATH), arguments);
    }
    Driver(const Driver &) = delete;
    Driver &operator=(const Driver &) = delete;
    // Killing the driver here keeps a holder from outliving a failed assertion and blocking later
    // tests.
    ~Driver() { kill(); }

    // Reads the driver's output up to the line expected; false when it ends or falls silent first.
    bool waitFor(const QString &expected)
    {
        // Lines already buffered are drained first. The loop then waits up to 60 s for more
        // output; on silence or exit it keeps the rest of the output for the transcript.
        for (;;) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                m_transcript += line + u'\n';
                if (line == expected) {
                    return true;
                }
            }
            if (!m_process.waitForReadyRead(60000)) {
                m_transcript += QString::fromUtf8(m_process.readAll());
                return false;
            }
        }
    }

    void send(const QByteArray &line)
    {
        m_process.write(line);
        // Blocks until the line is written, so the "go" lines reach all the writers close
        // together.
        m_process.waitForBytesWritten();
    }

    // Ends its input and waits for it to finish: its exit code, or -1 when it crashed or hung.
    int finish()
    {
        // Closing input is the driver's signal to end.
        m_process.closeWriteChannel();
        const bool finished = m_process.waitForFinished(120000);
        m_transcript += QString::fromUtf8(m_process.readAll());
        // -1 on a timeout or a crash exit, so a hang or crash never looks like exit code 0.
        return finished && m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    // SIGKILL, and back once the process is gone.
    void kill()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    [[nodiscard]] std::string transcript() const { return m_transcript.toStdString(); }

private:
    QProcess m_process;
    QString m_transcript;
};

// The vault's log messages while it lives.
class VaultLog {
public:
    // s_lines is static because the installed handler is a plain function with no object. It is
    // cleared here so each VaultLog sees only the messages logged after it was made, and only one
    // VaultLog should live at a time.
    VaultLog() : m_previous(qInstallMessageHandler(&VaultLog::record)) { s_lines.clear(); }
    VaultLog(const VaultLog &) = delete;
    VaultLog &operator=(const VaultLog &) = delete;
    ~VaultLog() { qInstallMessageHandler(m_previous); }

    [[nodiscard]] bool has(const QString &part) const
    {
        return std::any_of(s_lines.cbegin(), s_lines.cend(),
                           [&part](const QString &line) { return line.contains(part); });
    }
    [[nodiscard]] QString text() const { return s_lines.join(u'\n'); }

private:
    static void record(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        // Only messages in the tavrolin.vault category are kept; others are not passed to the
        // previous handler.
        if (qstrcmp(context.category, "tavrolin.vault") == 0) {
            s_lines.append(message);
        }
    }

    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

using VaultFiles = std::map<QString, QByteArray>;

// Keys are paths relative to directory, with a leading slash: "/v/accounts/x.bin" under "/v" gives
// "/accounts/x.bin". Hidden files are included, so dot files count too.
VaultFiles filesIn(const QString &directory)
{
    VaultFiles files;
    QDirIterator entries(directory, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        QFile file(entries.next());
        files[file.fileName().mid(directory.size())] = file.open(QIODevice::ReadOnly) ? file.readAll() : "(unreadable)";
    }
    return files;
}

// Files that came, went or changed.
QStringList changes(const VaultFiles &before, const VaultFiles &after)
{
    QStringList changed;
    for (const auto &[name, content] : before) {
        const auto now = after.find(name);
        if (now == after.cend() || now->second != content) {
            changed.append(name);
        }
    }
    for (const auto &entry : after) {
        if (!before.contains(entry.first)) {
            changed.append(entry.first);
        }
    }
    return changed;
}

std::optional<AccountProfile> listed(AccountStore &store, const QString &uid)
{
    for (const AccountProfile &profile : runTask(store.list())) {
        if (profile.uid == uid) {
            return profile;
        }
    }
    return std::nullopt;
}

// The exit code of a driver that tries the vault once: 0 when it got it, 3 when busy.
int probeFromAnotherProcess()
{
    Driver probe({QStringLiteral("probe")});
    const int exitCode = probe.finish();
    EXPECT_TRUE(exitCode == 0 || exitCode == 3) << probe.transcript();
    return exitCode;
}

class VaultLockTest : public ::testing::Test {
protected:
    // Every test starts with "seeded" saved with cached credits 5, which later tests compare
    // against.
    void SetUp() override
    {
        runTask(vault.store.saveAuthorized(VaultWorkload::profileOf(seeded), QStringLiteral("token")));
        runTask(vault.store.saveCachedCredits(seeded, 5));
    }

    // A store of the same vault that gives up at the first busy look.
    AccountStore &atOnce()
    {
        // Made on first use and kept for the whole test.
        if (!m_atOnce) {
            m_atOnce = std::make_unique<AccountStore>(vault.paths, vault.crypto, ProcessLock::Wait{0ms, 0ms});
        }
        return *m_atOnce;
    }

    // Another process holding the vault until it is killed.
    std::unique_ptr<Driver> startHolder()
    {
        // Returns only after the driver prints "held", so the lock is taken before the test goes
        // on.
        auto holder = std::make_unique<Driver>(QStringList{QStringLiteral("hold")});
        EXPECT_TRUE(holder->waitFor(QStringLiteral("held"))) << holder->transcript();
        return holder;
    }

    TempVault vault;

private:
    std::unique_ptr<AccountStore> m_atOnce;
};

TEST_F(VaultLockTest, TwoProcessesWritingAtOnceLoseNothing)
{
    using namespace VaultWorkload;
    // Each writer updates its own accountsPerWriter accounts for 200 rounds and adds one account.
    // Both writers wait at "ready" until every driver has started, and only then get "go", so
    // their writes overlap.
    constexpr int rounds = 200;
    const QStringList writers{QStringLiteral("p"), QStringLiteral("q")};
    for (const QString &writer : writers) {
        for (int account = 0; account < accountsPerWriter; ++account) {
            const QString uid = uidOf(writer, account);
            runTask(vault.store.saveAuthorized(profileOf(uid), credentialOf(uid)));
        }
    }

    std::vector<std::unique_ptr<Driver>> drivers;
    for (const QString &writer : writers) {
        drivers.push_back(
            std::make_unique<Driver>(QStringList{QStringLiteral("write"), writer, QString::number(rounds)}));
        ASSERT_TRUE(drivers.back()->waitFor(QStringLiteral("ready"))) << drivers.back()->transcript();
    }
    for (const auto &driver : drivers) {
        driver->send("go\n");
    }
    for (const auto &driver : drivers) {
        EXPECT_EQ(driver->finish(), 0) << driver->transcript();
    }

    for (const QString &writer : writers) {
        for (int account = 0; account < accountsPerWriter; ++account) {
            const QString uid = uidOf(writer, account);
            SCOPED_TRACE(uid.toStdString());
            const std::optional<AccountProfile> profile = listed(vault.store, uid);
            ASSERT_TRUE(profile.has_value());
            EXPECT_EQ(profile->cachedCredits, finalCredits(rounds, account));
            EXPECT_TRUE(profile->lastUsedAt.has_value());
        }
        const QString added = addedUid(writer);
        EXPECT_TRUE(listed(vault.store, added).has_value()) << added.toStdString();
        EXPECT_EQ(runTask(vault.store.loadAuthorized(added)), credentialOf(added));
    }
    EXPECT_TRUE(listed(vault.store, seeded).has_value());
}

TEST_F(VaultLockTest, LockOfAKilledProcessIsTakenAtOnce)
{
    std::unique_ptr<Driver> holder = startHolder();
    // Busy at once while the holder lives; once it is killed, the same store gets the lock without
    // waiting.
    EXPECT_EQ(failureOf<StateError>(atOnce().holdVault()).message(), busy);

    holder->kill();
    const ProcessLock::Hold hold = runTask(atOnce().holdVault());
    EXPECT_TRUE(hold.isHeld());
    // The lock file stays on disk after its holder dies, so the file alone does not mean the vault
    // is held.
    EXPECT_TRUE(QFile::exists(vault.store.lockFile()));
}

// Each wrapper turns one store update into the same function type, so the table below can try them
// all in turn.
QCoro::Task<void> markUsed(AccountStore &store)
{
    return store.markUsed(seeded);
}

QCoro::Task<void> saveCachedCredits(AccountStore &store)
{
    return store.saveCachedCredits(seeded, 6);
}

QCoro::Task<void> save(AccountStore &store)
{
    const QString uid = QStringLiteral("other");
    return store.save(VaultWorkload::profileOf(uid), SwitchScenario::bundleFor(uid, "storage"));
}

QCoro::Task<void> saveAuthorized(AccountStore &store)
{
    return store.saveAuthorized(VaultWorkload::profileOf(QStringLiteral("other")), QStringLiteral("token"));
}

QCoro::Task<void> saveAuthDocument(AccountStore &store)
{
    return store.saveAuthDocument(seeded, QStringLiteral("{}"));
}

QCoro::Task<void> saveAccountSnapshot(AccountStore &store)
{
    return store.saveAccountSnapshot(seeded, QStringLiteral(R"({"primary":{"uid":"seeded"}})"));
}

QCoro::Task<void> deleteAccount(AccountStore &store)
{
    return store.deleteAccount(seeded);
}

TEST_F(VaultLockTest, EveryUpdateWaitsForAnotherProcessThenFailsAndChangesNothing)
{
    struct Update {
        const char *name;
        QCoro::Task<void> (*start)(AccountStore &);
    };
    const Update updates[] = {
        {"markUsed", markUsed},
        {"saveCachedCredits", saveCachedCredits},
        {"save", save},
        {"saveAuthorized", saveAuthorized},
        {"saveAuthDocument", saveAuthDocument},
        {"saveAccountSnapshot", saveAccountSnapshot},
        {"deleteAccount", deleteAccount},
    };
    // Waits up to 100 ms, as the log line checked below shows, before giving up.
    AccountStore impatient(vault.paths, vault.crypto, ProcessLock::Wait{100ms, 20ms});
    // Taken before the holder starts, so every failed update is compared against the untouched
    // vault.
    const VaultFiles before = filesIn(vault.home.vaultDir());
    const std::unique_ptr<Driver> holder = startHolder();

    for (const Update &update : updates) {
        SCOPED_TRACE(update.name);
        // A fresh log for each update, so each update's own wait and give-up lines are checked.
        const VaultLog log;
        EXPECT_EQ(failureOf<StateError>(update.start(impatient)).message(), busy);
        EXPECT_TRUE(log.has(QStringLiteral("vault.lock is held by another process; waiting up to 100 ms")))
            << log.text().toStdString();
        EXPECT_TRUE(log.has(QStringLiteral("gave up waiting for vault.lock"))) << log.text().toStdString();
        EXPECT_EQ(changes(before, filesIn(vault.home.vaultDir())), QStringList());
    }
    // The lock file ends with mode 0600 even though no update got the lock.
    EXPECT_EQ(modeOf(vault.store.lockFile()), mode_t(0600));
}

TEST_F(VaultLockTest, AWaitingUpdateGoesAheadOnceTheHolderIsKilled)
{
    std::unique_ptr<Driver> holder = startHolder();
    const VaultLog log;
    // Tasks run up to their first wait when called.
    QCoro::Task<void> update = vault.store.saveCachedCredits(seeded, 7);
    EXPECT_TRUE(log.has(QStringLiteral("vault.lock is held by another process"))) << log.text().toStdString();
    // Still 5 while the update waits for the holder.
    EXPECT_EQ(listed(vault.store, seeded)->cachedCredits, 5.0);

    holder->kill();
    // Resumes the waiting update, which now takes the lock and writes 7.
    runTask(std::move(update));
    EXPECT_EQ(listed(vault.store, seeded)->cachedCredits, 7.0);
    EXPECT_TRUE(log.has(QStringLiteral("took vault.lock after waiting"))) << log.text().toStdString();
}

TEST_F(VaultLockTest, LockFileIsOwnerOnly)
{
    // Whatever mode the lock file is found with, one markUsed resets it to 0600.
    const mode_t foundModes[] = {0644, 0666, 0700};
    for (const mode_t found : foundModes) {
        SCOPED_TRACE(found);
        ASSERT_EQ(::chmod(QFile::encodeName(vault.store.lockFile()).constData(), found), 0);
        runTask(vault.store.markUsed(seeded));
        EXPECT_EQ(modeOf(vault.store.lockFile()), mode_t(0600));
    }
}

TEST_F(VaultLockTest, HoldsInOneProcessNestAndTheLastOneLetsOthersIn)
{
    {
        // atOnce never waits, so its update inside this hold only succeeds because a hold in the
        // same process does not block it. The update through vault.store shows that this holds
        // across stores of the same vault too. Other processes are shut out until the outer hold
        // ends.
        const ProcessLock::Hold whole = runTask(atOnce().holdVault());
        // Updates inside the hold, through the same store and through another of the vault.
        runTask(atOnce().saveCachedCredits(seeded, 8));
        runTask(vault.store.markUsed(seeded));
        {
            const ProcessLock::Hold inner = runTask(vault.store.holdVault());
            EXPECT_EQ(probeFromAnotherProcess(), 3);
        }
        EXPECT_EQ(probeFromAnotherProcess(), 3);
    }
    EXPECT_EQ(probeFromAnotherProcess(), 0);
    EXPECT_EQ(listed(vault.store, seeded)->cachedCredits, 8.0);
    EXPECT_TRUE(listed(vault.store, seeded)->lastUsedAt.has_value());
}

// Through the facade, as the command line switches: its store waits the production bound.
TEST(VaultLockSwitchTest, SwitchWhileAnotherProcessHoldsTheVaultChangesNothing)
{
    using namespace SwitchScenario;
    TempHome home;
    AppServices services(home.paths(), shortTimings());
    seedSwitchScenario(home, services.store());
    const QStringList places{cookies, storageFile, authFile, snapshotFile};
    std::map<QString, QByteArray> placesBefore;
    for (const QString &place : places) {
        placesBefore[place] = contentAt(home, place);
    }
    const VaultFiles vaultBefore = filesIn(home.vaultDir());
    // The vault files, WorkBuddy's places and the session owners are recorded before the holder
    // starts, so the failed switch can be shown to have changed none of them.
    const auto ownersBefore = sessionOwners(home.file(dbFile));
    Driver holder({QStringLiteral("hold")});
    ASSERT_TRUE(holder.waitFor(QStringLiteral("held"))) << holder.transcript();

    // Through the facade, the store's busy StateError comes out as a PlainError with "Bad state: "
    // in front of it.
    EXPECT_EQ(failureOf<PlainError>(services.switchTo(profileB())).message(), QStringLiteral("Bad state: ") + busy);

    for (const QString &place : places) {
        EXPECT_EQ(contentAt(home, place), placesBefore[place]) << place.toStdString();
    }
    EXPECT_EQ(changes(vaultBefore, filesIn(home.vaultDir())), QStringList());
    EXPECT_EQ(sessionOwners(home.file(dbFile)), ownersBefore);
}

} // namespace
