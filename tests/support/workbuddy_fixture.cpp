#include "workbuddy_fixture.h"

#include "run_task.h"
#include "switch_scenario.h"

#include "core/platform/platform.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Errors become non-fatal gtest failures carrying SQLite's message, which SQLite allocated and
// which is freed here.
void exec(sqlite3 *db, const char *sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        ADD_FAILURE() << "SQL failed: " << (message != nullptr ? message : "?");
        sqlite3_free(message);
    }
}

const QString reportName = QStringLiteral("workbuddy-standin-report.json");

// Processes pending Qt events before sleeping, so queued work keeps running between polls.
void pause(std::chrono::milliseconds interval)
{
    QCoreApplication::processEvents();
    QThread::msleep(static_cast<unsigned long>(interval.count()));
}

} // namespace

// Creates the parent directory first. A failed open ends this function through the fatal
// ASSERT_EQ, and one prepared statement is reused with a reset after each row. Besides the given
// rows, it always adds a usage row for session "s1".
void createWorkBuddyDb(const QString &path, const QList<SessionRow> &rows)
{
    QDir().mkpath(QFileInfo(path).path());
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    exec(db, "CREATE TABLE sessions (id TEXT PRIMARY KEY, user_id TEXT, transport TEXT);"
             "CREATE TABLE session_usage (session_id TEXT, used REAL, updated_at INTEGER, credit_json TEXT);");
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO sessions (id, user_id, transport) VALUES (?, ?, ?)", -1, &insert, nullptr);
    for (const SessionRow &row : rows) {
        const QByteArray id = row.id.toUtf8();
        const QByteArray transport = row.transport.toUtf8();
        sqlite3_bind_text(insert, 1, id.constData(), -1, SQLITE_TRANSIENT);
        // An absent userId is stored as SQL NULL, a session with no owner, as with "s2" in
        // seedSwitchScenario.
        if (row.userId) {
            sqlite3_bind_text(insert, 2, row.userId->toUtf8().constData(), -1, SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(insert, 2);
        }
        sqlite3_bind_text(insert, 3, transport.constData(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec(db, "INSERT INTO session_usage VALUES ('s1', 1.5, 1700000000000, '{}')");
    sqlite3_close(db);
}

// Opens read-only. If that fails, it records a failure and returns an empty map. A NULL user_id
// becomes nullopt.
QMap<QString, std::optional<QString>> sessionOwners(const QString &path)
{
    QMap<QString, std::optional<QString>> owners;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        // SQLite may hand back a handle even when the open fails, so it is closed here too.
        sqlite3_close(db);
        return owners;
    }
    sqlite3_stmt *query = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, user_id FROM sessions", -1, &query, nullptr);
    while (sqlite3_step(query) == SQLITE_ROW) {
        const auto *id = reinterpret_cast<const char *>(sqlite3_column_text(query, 0));
        const auto *user = reinterpret_cast<const char *>(sqlite3_column_text(query, 1));
        owners.insert(QString::fromUtf8(id), user != nullptr ? std::optional(QString::fromUtf8(user)) : std::nullopt);
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    return owners;
}

// Puts A's cookies, storage, snapshot and auth document in the app's live places, adds sessions s1
// and r1 (remote) for A, s2 without owner and s3 for B, then saves both accounts in the vault. A
// is saved with "A-old-storage", which differs from the live "A-storage". B's auth document names
// the host in upper case with surrounding spaces.
void seedSwitchScenario(const TempHome &home, AccountStore &store)
{
    using namespace SwitchScenario;
    home.write(cookies, cookiesOf(uidA));
    home.write(storageFile, "A-storage");
    home.write(QStringLiteral(".workbuddy/app/session/Local Storage/leveldb/LOCK"), "");
    home.write(snapshotFile, snapshotOf(uidA));
    home.write(authFile, authDocumentOf(uidA, QStringLiteral("www.workbuddy.example")));
    createWorkBuddyDb(home.file(dbFile), {{QStringLiteral("s1"), uidA},
                                          {QStringLiteral("s2"), std::nullopt},
                                          {QStringLiteral("s3"), uidB},
                                          {QStringLiteral("r1"), uidA, QStringLiteral("remote")}});

    // runTask waits for each save, so the vault writes happen one after another in this order.
    runTask(store.save(profileA(), bundleFor(uidA, "A-old-storage")));
    runTask(store.save(profileB(), bundleFor(uidB, "B-storage")));
    runTask(store.saveAuthDocument(
        uidB, QString::fromUtf8(authDocumentOf(uidB, QStringLiteral(" HTTPS://WWW.WORKBUDDY.EXAMPLE ")))));
    runTask(store.saveAccountSnapshot(uidB, QString::fromUtf8(snapshotOf(uidB))));
}

QByteArray contentAt(const TempHome &home, const QString &relative)
{
    QFile file(home.file(relative));
    // The "(missing)" marker makes comparisons fail readably instead of matching an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Returns the bundle file stored under storageKey; "(none)" covers both a missing bundle and a
// bundle without that key.
QByteArray savedStorage(AccountStore &store, const QString &uid)
{
    const std::optional<AuthBundle> bundle = runTask(store.loadBundle(uid));
    if (!bundle) {
        return "(none)";
    }
    for (const auto &[key, content] : bundle->files) {
        if (key == SwitchScenario::storageKey) {
            return content;
        }
    }
    return "(none)";
}

// For example, after a switch away from A, A's state counts as kept if the vault holds "A-storage"
// even when the live files are B's.
bool loginStateKept(const TempHome &home, AccountStore &store, const QString &uid, const QByteArray &storage)
{
    const bool inWorkBuddy = contentAt(home, SwitchScenario::cookies) == SwitchScenario::cookiesOf(uid) &&
                             contentAt(home, SwitchScenario::storageFile) == storage;
    return inWorkBuddy || savedStorage(store, uid) == storage;
}

// Returns -1 after a 60-second timeout or an abnormal exit; stdOut is filled only when the process
// finished.
int runTool(const QString &program, const QStringList &arguments, QString *stdOut)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        return -1;
    }
    if (stdOut != nullptr) {
        *stdOut = QString::fromUtf8(process.readAllStandardOutput());
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The old target is removed first because QFile::copy does not overwrite, then owner execute
// permission is added. Only a reference to home is kept, so the TempHome must outlive this object.
StandInApp::StandInApp(const TempHome &home) : m_home(home)
{
    const QString target = executable();
    QDir().mkpath(QFileInfo(target).path());
    QFile::remove(target);
    if (!QFile::copy(QStringLiteral(TAVROLIN_STANDIN_PATH), target)) {
        throw std::runtime_error("cannot install the WorkBuddy stand-in");
    }
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ExeOwner);
}

StandInApp::~StandInApp()
{
    kill();
    waitUntilGone(std::chrono::seconds(10));
}

QString StandInApp::bundlePath() const
{
    return m_home.file(QStringLiteral("Applications/WorkBuddy.app"));
}

QString StandInApp::executable() const
{
    return bundlePath() + QStringLiteral("/Contents/MacOS/WorkBuddy");
}

void StandInApp::setControl(const QJsonObject &control) const
{
    m_home.write(QStringLiteral("workbuddy-standin.json"), QJsonDocument(control).toJson());
}

void StandInApp::start() const
{
    // Detached start, so the process is not owned by a QProcess; the ASSERT returns only from this
    // method.
    ASSERT_TRUE(QProcess::startDetached(executable(), QStringList()));
}

// Counts the non-empty lines of pgrep's output, one PID per line; the count is 0 when nothing
// matched or pgrep failed.
int StandInApp::processCount() const
{
    QString out;
    runTool(QStringLiteral("/usr/bin/pgrep"), processMatch(), &out);
    return int(out.split(u'\n', Qt::SkipEmptyParts).size());
}

// Returns as soon as the file opens, without checking its content; unparsable JSON yields an empty
// object. Polls every 50 ms.
std::optional<QJsonObject> StandInApp::waitForReport(std::chrono::milliseconds timeout) const
{
    const QDeadlineTimer deadline(timeout);
    const QString path = m_home.file(reportName);
    while (!deadline.hasExpired()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            return QJsonDocument::fromJson(file.readAll()).object();
        }
        pause(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

// Uses short inner waits so that a report holding another value, for example one left from an
// earlier start, does not end the wait; the overall limit is 20 seconds.
std::optional<QJsonObject> StandInApp::waitForReportWith(const QString &key, const QString &value) const
{
    const QDeadlineTimer deadline(std::chrono::seconds(20));
    while (!deadline.hasExpired()) {
        const std::optional<QJsonObject> report = waitForReport(std::chrono::milliseconds(50));
        if (report && report->value(key).toString() == value) {
            return report;
        }
        pause(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

// The process count is checked before the deadline, so with a zero timeout it still returns true
// when nothing is running.
bool StandInApp::waitUntilGone(std::chrono::milliseconds timeout) const
{
    const QDeadlineTimer deadline(timeout);
    while (processCount() > 0) {
        if (deadline.hasExpired()) {
            return false;
        }
        pause(std::chrono::milliseconds(50));
    }
    return true;
}

void StandInApp::clearReport() const
{
    QFile::remove(m_home.file(reportName));
}

// Sends SIGKILL to every matching process; pkill's exit code is ignored.
void StandInApp::kill() const
{
    runTool(QStringLiteral("/usr/bin/pkill"), QStringList{QStringLiteral("-KILL")} + processMatch());
}

QStringList StandInApp::processMatch() const
{
    // The same rule as the app's own: this user's processes of this HOME's bundle only.
    return Platform::workBuddyProcessMatch(bundlePath()).value();
}

namespace {

// Relative to the decoy's own temporary HOME, with the same bundle layout as StandInApp.
const QString decoyProgram = QStringLiteral("Applications/WorkBuddy.app/Contents/MacOS/WorkBuddy");
constexpr uid_t nobody = 65534;

} // namespace

DecoyStandIn::DecoyStandIn()
{
    const QString program = m_home.filePath(decoyProgram);
    QDir().mkpath(QFileInfo(program).path());
    if (!QFile::copy(QStringLiteral(TAVROLIN_STANDIN_PATH), program)) {
        throw std::runtime_error("cannot install the decoy stand-in");
    }
    start(program, std::nullopt);
}

DecoyStandIn::DecoyStandIn(const QString &program, std::optional<uid_t> user)
{
    start(program, user);
}

// The constructor is private, so new is used here instead of std::make_unique.
std::unique_ptr<DecoyStandIn> DecoyStandIn::asOtherUser(const QString &program)
{
    return std::unique_ptr<DecoyStandIn>(new DecoyStandIn(program, nobody));
}

void DecoyStandIn::start(const QString &program, std::optional<uid_t> user)
{
    // The QTemporaryDir failed to create its directory.
    if (!m_home.isValid()) {
        throw std::runtime_error("cannot create the decoy's HOME");
    }
    // The control file is written before the process starts.
    const QString control = m_home.filePath(QStringLiteral("workbuddy-standin.json"));
    QFile file(control);
    if (!file.open(QIODevice::WriteOnly) || file.write(R"({"lifetimeMs": 0, "ignoreQuit": 1000000})") < 0) {
        throw std::runtime_error("cannot write the decoy's control file");
    }
    file.close();
    // HOME points at the decoy's temporary directory, so its files stay out of the test's HOME.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home.path());
    m_process.setProcessEnvironment(environment);
    m_process.setProgram(program);
    // The directory and control file are given to that user so the process can use them; chown
    // needs root here.
    if (user) {
        const uid_t id = *user;
        if (::chown(QFile::encodeName(m_home.path()).constData(), id, id) != 0 ||
            ::chown(QFile::encodeName(control).constData(), id, id) != 0) {
            throw std::runtime_error("cannot hand the decoy's HOME to another user");
        }
        // Runs in the child before exec: groups are dropped first, then the gid, then the uid,
        // since the process can no longer change its gid after setuid. Any failure exits with 126
        // instead of running the program with the parent's privileges.
        m_process.setChildProcessModifier([id] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0) {
                ::_exit(126);
            }
        });
    }
    m_process.start();
    if (!m_process.waitForStarted(20000)) {
        throw std::runtime_error("cannot start the decoy stand-in");
    }
}

DecoyStandIn::~DecoyStandIn()
{
    m_process.kill();
    m_process.waitForFinished(20000);
}

// Stops early if the process exits; the final isAlive check reports false for a decoy that loaded
// and then died.
bool DecoyStandIn::waitUntilLoaded() const
{
    const QDeadlineTimer deadline(std::chrono::seconds(20));
    while (!QFileInfo::exists(m_home.filePath(reportName))) {
        if (deadline.hasExpired() || !isAlive()) {
            return false;
        }
        pause(std::chrono::milliseconds(50));
    }
    return isAlive();
}

bool DecoyStandIn::isAlive() const
{
    return m_process.state() == QProcess::Running;
}

// Reads the counter file as an integer; 0 when the file is absent or not a number.
int DecoyStandIn::quitRequests() const
{
    QFile file(m_home.filePath(QStringLiteral("workbuddy-standin-quits")));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toInt() : 0;
}

namespace {

// Does nothing if the directory cannot be opened or the file system rejects the flag ioctl; a
// read-modify-write leaves the other flags unchanged.
void setImmutable(const QString &path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        (void)::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    ::close(fd);
}

} // namespace

// Mode 0555 clears every write bit; root ignores mode bits, so the immutable flag is added when
// running as root.
ReadOnlyDir::ReadOnlyDir(QString path) : m_path(std::move(path))
{
    ::chmod(QFile::encodeName(m_path).constData(), 0555);
    if (::geteuid() == 0) {
        setImmutable(m_path, true);
    }
}

// Clears the immutable flag first, because an immutable directory cannot be chmodded; the mode is
// restored to 0755 whatever it was before.
ReadOnlyDir::~ReadOnlyDir()
{
    if (::geteuid() == 0) {
        setImmutable(m_path, false);
    }
    ::chmod(QFile::encodeName(m_path).constData(), 0755);
}

// Tries to create a new probe file exclusively. Any failure counts as read-only, and a successful
// create is undone before returning false.
bool ReadOnlyDir::effective() const
{
    const QString probe = m_path + QStringLiteral("/.probe");
    const int fd = ::open(QFile::encodeName(probe).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
        return true;
    }
    ::close(fd);
    ::unlink(QFile::encodeName(probe).constData());
    return false;
}
