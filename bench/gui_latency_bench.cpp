// How long each user operation holds the GUI thread. Every operation runs through the
// session the window uses, on a large generated tree in a temporary HOME, while a precise
// timer ticks every few milliseconds on the same thread: a tick that comes late by more than
// its interval is a hold, a time in which the window could not repaint or take input.
//
//   gui_latency_bench [switch] [credits] [usage] [add] [delete] [steps] [--interval=MS] [--top=N] [--log]
//
// No operation named: all of them. "steps" runs the synchronous parts of a switch one by one.
// For each hold the thread's own scheduler figures split it into time on the CPU, time
// waiting for a CPU (other threads of ours or the machine's) and the rest, blocked in the
// kernel (disk writes, fsync) or woken late by a busy host. "cpu ms" is the most time on a
// CPU inside one hold: the program's own work, which a busy machine does not inflate. The
// product's log lines that fall inside a hold show which step it belongs to. Beside the
// timer, every event the loop delivers is timed, which tells one long piece of work from
// many short ones in a row. Each hold's monotonic window, in seconds, is the one
// `perf report --time` takes for a `perf record -k CLOCK_MONOTONIC` run.
#include "usage_tree.h"

#include "facade/account_session.h"
#include "facade/app_services.h"
#include "core/utils/atomic_file.h"
#include "core/utils/clock.h"
#include "core/utils/fs.h"
#include "data/secure/crypto_service.h"
#include "data/secure/file_secret_store.h"
#include "data/workbuddy/workbuddy_paths.h"
#include "services/switching/auth_snapshot_service.h"
#include "support/login_state.h"
#include "support/run_task.h"
#include "support/switch_scenario.h"
#include "support/temp_home.h"
#include "support/web_stand_in.h"
#include "support/workbuddy_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QThread>
#include <QTimer>

#include <qcoro/qcorotask.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr double frameBudgetMs = 16.0;

double nowMs()
{
    return double(
               std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                   .count()) /
           1e6;
}

// The calling thread's time on a CPU and time runnable but waiting for one, from the
// scheduler's own accounting.
struct SchedTimes {
    double runMs = 0;
    double waitMs = 0;
};

class SchedStat {
public:
    SchedStat() : m_fd(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
    SchedStat(const SchedStat &) = delete;
    SchedStat &operator=(const SchedStat &) = delete;
    ~SchedStat()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }

    SchedTimes read() const
    {
        char text[128] = {};
        if (m_fd < 0 || ::pread(m_fd, text, sizeof text - 1, 0) <= 0) {
            return {};
        }
        unsigned long long run = 0;
        unsigned long long wait = 0;
        if (std::sscanf(text, "%llu %llu", &run, &wait) != 2) {
            return {};
        }
        return {double(run) / 1e6, double(wait) / 1e6};
    }

private:
    int m_fd;
};

struct Hold {
    double atMs = 0; // from the start of the operation, when the thread was last seen free
    double ms = 0;
    double cpuMs = 0;
    double runQueueMs = 0;
};

struct LogLine {
    double atMs = 0;
    QString text;
};

// Ticks on the GUI thread and keeps every tick's lateness. The tick that ends the
// operation's run counts too, so a hold right at the end is not missed.
class HoldProbe : public QObject {
public:
    explicit HoldProbe(std::chrono::milliseconds interval) : m_interval(double(interval.count()))
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(interval);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    }

    void start()
    {
        m_holds.clear();
        m_startMs = nowMs();
        m_lastMs = m_startMs;
        m_lastSched = m_sched.read();
        m_timer.start();
    }

    void stop()
    {
        tick();
        m_timer.stop();
    }

    [[nodiscard]] double startMs() const { return m_startMs; }
    [[nodiscard]] double intervalMs() const { return m_interval; }
    [[nodiscard]] const std::vector<Hold> &holds() const { return m_holds; }

private:
    void tick()
    {
        const double now = nowMs();
        const SchedTimes sched = m_sched.read();
        Hold hold;
        hold.atMs = m_lastMs - m_startMs;
        hold.ms = std::max(0.0, now - m_lastMs - m_interval);
        hold.cpuMs = sched.runMs - m_lastSched.runMs;
        hold.runQueueMs = sched.waitMs - m_lastSched.waitMs;
        m_holds.push_back(hold);
        m_lastMs = now;
        m_lastSched = sched;
    }

    double m_interval;
    QTimer m_timer;
    SchedStat m_sched;
    std::vector<Hold> m_holds;
    double m_startMs = 0;
    double m_lastMs = 0;
    SchedTimes m_lastSched;
};

// The product's log lines with the time they were written, to place each hold among the
// steps of the operation. Nothing reaches the console unless asked for.
std::vector<LogLine> capturedLog;
std::atomic<bool> echoLog{false};
QtMessageHandler previousHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
        capturedLog.push_back(
            {nowMs(), QStringLiteral("%1: %2").arg(QString::fromLatin1(context.category ? context.category : ""),
                                                   message.left(160))});
    }
    if (echoLog && previousHandler != nullptr) {
        previousHandler(type, context, message);
    }
}

// Each event the loop hands out, timed from delivery to return: one synchronous piece of
// work. Deliveries nested inside another (sendEvent) count as part of the outer one.
struct EventTiming {
    double ms = 0;
    QString what;
};

bool recordEvents = false;
std::vector<EventTiming> eventTimings;

class TimedApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!recordEvents || m_depth > 0) {
            ++m_depth;
            const bool handled = QCoreApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        const int type = event->type();
        const char *className = receiver->metaObject()->className();
        ++m_depth;
        const double start = nowMs();
        const bool handled = QCoreApplication::notify(receiver, event);
        const double ms = nowMs() - start;
        --m_depth;
        if (ms > 1.0) {
            eventTimings.push_back({ms, QStringLiteral("%1 to %2").arg(type).arg(QLatin1String(className))});
        }
        return handled;
    }

private:
    int m_depth = 0;
};

struct Result {
    QString name;
    std::vector<EventTiming> events;
    double totalMs = 0;
    std::vector<Hold> holds;
    std::vector<LogLine> log;
    double startMs = 0;
    QString note;
};

std::vector<Result> results;
int topHolds = 6;

double percentile(std::vector<double> values, double p)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

// Runs one operation under the probe and keeps what it saw.
template <typename Operation>
void measure(HoldProbe &probe, const QString &name, Operation operation)
{
    std::fprintf(stderr, "running %s...\n", qPrintable(name));
    capturedLog.clear();
    Result result;
    result.name = name;
    eventTimings.clear();
    recordEvents = true;
    probe.start();
    result.startMs = probe.startMs();
    result.note = operation();
    probe.stop();
    recordEvents = false;
    result.events = std::move(eventTimings);
    eventTimings.clear();
    result.totalMs = nowMs() - probe.startMs();
    result.holds = probe.holds();
    result.log = std::move(capturedLog);
    capturedLog.clear();
    results.push_back(std::move(result));
}

void printTable()
{
    std::printf("\nGUI-thread holds per operation (probe: precise timer; hold = tick gap - interval)\n");
    std::printf("%-26s %9s %7s %9s %8s %8s %6s %10s %9s %6s  %s\n", "operation", "total ms", "ticks", "max ms",
                "p99 ms", "cpu ms", ">16ms", "in >16 ms", "event ms", ">16ev", "longest: cpu / cpu-wait / blocked ms");
    for (const Result &result : results) {
        std::vector<double> values;
        double over = 0;
        int overCount = 0;
        double mostCpu = 0;
        const Hold *longest = nullptr;
        for (const Hold &hold : result.holds) {
            values.push_back(hold.ms);
            mostCpu = std::max(mostCpu, hold.cpuMs);
            if (hold.ms > frameBudgetMs) {
                ++overCount;
                over += hold.ms;
            }
            if (longest == nullptr || hold.ms > longest->ms) {
                longest = &hold;
            }
        }
        QString split;
        if (longest != nullptr) {
            const double gap = longest->ms;
            const double blocked = std::max(0.0, gap - longest->cpuMs - longest->runQueueMs);
            split = QStringLiteral("%1 / %2 / %3")
                        .arg(longest->cpuMs, 0, 'f', 1)
                        .arg(longest->runQueueMs, 0, 'f', 1)
                        .arg(blocked, 0, 'f', 1);
        }
        double longestEvent = 0;
        int eventsOver = 0;
        for (const EventTiming &event : result.events) {
            longestEvent = std::max(longestEvent, event.ms);
            eventsOver += event.ms > frameBudgetMs ? 1 : 0;
        }
        std::printf("%-26s %9.0f %7zu %9.1f %8.1f %8.1f %6d %10.0f %9.1f %6d  %s\n", qPrintable(result.name),
                    result.totalMs, result.holds.size(), longest != nullptr ? longest->ms : 0.0,
                    percentile(values, 0.99), mostCpu, overCount, over, longestEvent, eventsOver, qPrintable(split));
        if (!result.note.isEmpty()) {
            std::printf("%-26s %s\n", "", qPrintable(result.note));
        }
    }
}

// The longest holds of each operation with the log lines around them: the last one
// written before the hold began and every one written during it.
void printHoldPlaces()
{
    std::printf("\nLongest holds and where they fall among the operation's log lines\n");
    for (const Result &result : results) {
        std::vector<Hold> sorted = result.holds;
        std::sort(sorted.begin(), sorted.end(), [](const Hold &a, const Hold &b) { return a.ms > b.ms; });
        std::printf("\n%s\n", qPrintable(result.name));
        std::vector<EventTiming> events = result.events;
        std::sort(events.begin(), events.end(), [](const auto &a, const auto &b) { return a.ms > b.ms; });
        for (size_t i = 0; i < events.size() && i < 3 && events[i].ms > frameBudgetMs; ++i) {
            std::printf("  event %7.1f ms: type %s\n", events[i].ms, qPrintable(events[i].what));
        }
        for (size_t i = 0; i < sorted.size() && int(i) < topHolds && sorted[i].ms > frameBudgetMs; ++i) {
            const Hold &hold = sorted[i];
            const double begin = result.startMs + hold.atMs;
            const double end = begin + hold.ms + 2.0;
            std::printf("  %7.1f ms at +%.0f ms (cpu %.1f, cpu-wait %.1f; monotonic %.6f,%.6f)\n", hold.ms, hold.atMs,
                        hold.cpuMs, hold.runQueueMs, begin / 1e3, end / 1e3);
            const LogLine *before = nullptr;
            for (const LogLine &line : result.log) {
                if (line.atMs <= begin) {
                    before = &line;
                } else if (line.atMs <= end) {
                    std::printf("      during +%6.0f  %s\n", line.atMs - result.startMs, qPrintable(line.text));
                }
            }
            if (before != nullptr) {
                std::printf("      before +%6.0f  %s\n", before->atMs - result.startMs, qPrintable(before->text));
            }
        }
    }
}

// The web-service stand-in answers on a thread of its own, so that serving the requests
// never counts as the app's own hold.
class StandInThread {
public:
    StandInThread()
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        run([this] { m_standIn = std::make_unique<WebStandIn>(); });
        m_baseUrl = m_standIn->baseUrl();
    }
    StandInThread(const StandInThread &) = delete;
    StandInThread &operator=(const StandInThread &) = delete;
    ~StandInThread()
    {
        run([this] { m_standIn.reset(); });
        m_thread.quit();
        m_thread.wait();
    }

    [[nodiscard]] QUrl baseUrl() const { return m_baseUrl; }

    // Runs f on the stand-in's thread and waits for it.
    void run(const std::function<void()> &f) { QMetaObject::invokeMethod(&m_context, f, Qt::BlockingQueuedConnection); }

    void withStandIn(const std::function<void(WebStandIn &)> &f)
    {
        run([this, &f] { f(*m_standIn); });
    }

private:
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<WebStandIn> m_standIn;
    QUrl m_baseUrl;
};

QCoro::Task<void> openNothing(QUrl)
{
    co_return;
}

AppServices::Options webOptions(const QUrl &baseUrl)
{
    AppServices::Options options;
    options.baseUrl = baseUrl;
    options.openBrowser = openNothing;
    options.pollInterval = 200ms;
    options.creditsTimeout = 10s;
    return options;
}

QByteArray creditsBody(double remaining)
{
    return QStringLiteral(R"({"data":{"Packages":[{"CycleRemainCapacity":%1}]}})").arg(remaining).toUtf8();
}

// Every credits query gets a figure no query got before, so every refresh writes through.
void answerChangingCredits(WebStandIn &standIn)
{
    auto next = std::make_shared<int>(100);
    standIn.handle(summaryPath, [next](const WebStandIn::Request &) {
        return WebStandIn::Reply{200, creditsBody(double((*next)++) / 4.0), 50ms};
    });
}

void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

// WorkBuddy's database at about `bytes`: sessions of both accounts and of none, their
// usage, and the bulk as message rows, which a switch copies but never reads.
void writeLargeWorkBuddyDb(const QString &path, qint64 bytes)
{
    using namespace SwitchScenario;
    QDir().mkpath(QFileInfo(path).path());
    sqlite3 *db = nullptr;
    check(sqlite3_open(QFile::encodeName(path).constData(), &db), db);
    check(sqlite3_exec(db,
                       "CREATE TABLE sessions (id TEXT PRIMARY KEY, user_id TEXT, transport TEXT);"
                       "CREATE TABLE session_usage (session_id TEXT, used REAL, updated_at INTEGER, credit_json TEXT);"
                       "CREATE TABLE messages (id INTEGER PRIMARY KEY, session_id TEXT, content TEXT);"
                       "BEGIN;",
                       nullptr, nullptr, nullptr),
          db);
    sqlite3_stmt *session = nullptr;
    sqlite3_stmt *usage = nullptr;
    sqlite3_stmt *message = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO sessions VALUES (?, ?, ?)", -1, &session, nullptr), db);
    check(sqlite3_prepare_v2(db, "INSERT INTO session_usage VALUES (?, 1.5, 1700000000000, '{}')", -1, &usage, nullptr),
          db);
    check(sqlite3_prepare_v2(db, "INSERT INTO messages (session_id, content) VALUES (?, ?)", -1, &message, nullptr),
          db);
    constexpr int sessionCount = 5'000;
    const QByteArray a = uidA.toUtf8();
    const QByteArray b = uidB.toUtf8();
    for (int i = 0; i < sessionCount; ++i) {
        const QByteArray id = "session-" + QByteArray::number(i);
        sqlite3_bind_text(session, 1, id.constData(), -1, SQLITE_TRANSIENT);
        if (i % 3 == 2) {
            sqlite3_bind_null(session, 2);
        } else {
            sqlite3_bind_text(session, 2, (i % 3 == 0 ? a : b).constData(), -1, SQLITE_TRANSIENT);
        }
        sqlite3_bind_text(session, 3, i % 10 == 9 ? "remote" : "local", -1, SQLITE_STATIC);
        check(sqlite3_step(session), db);
        sqlite3_reset(session);
        sqlite3_bind_text(usage, 1, id.constData(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(usage), db);
        sqlite3_reset(usage);
    }
    std::mt19937_64 random(11);
    std::string content(2'000, ' ');
    for (qint64 written = 0; written < bytes; written += qint64(content.size())) {
        for (char &c : content) {
            c = char('a' + random() % 26);
        }
        const QByteArray id = "session-" + QByteArray::number(qint64(random() % sessionCount));
        sqlite3_bind_text(message, 1, id.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(message, 2, content.data(), int(content.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(message), db);
        sqlite3_reset(message);
    }
    sqlite3_finalize(session);
    sqlite3_finalize(usage);
    sqlite3_finalize(message);
    check(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

QString outcomeNote(const AccountSession::Outcome &outcome)
{
    return outcome.succeeded() ? QString() : QStringLiteral("FAILED: ") + outcome.errorText.value_or(QString());
}

AccountProfile plainProfile(const QString &uid, double credits)
{
    AccountProfile profile;
    profile.uid = uid;
    profile.nickname = QStringLiteral("n-") + uid.left(8);
    profile.createdAt = 1;
    profile.cachedCredits = credits;
    return profile;
}

QString credentialOf(const QString &uid)
{
    return QStringLiteral(R"({"accessToken":"token-%1"})").arg(uid);
}

// A switch from A to B and back, each with a realistic login state (31 MiB), a 100 MB
// database and the WorkBuddy stand-in running.
void switchBothWays(HoldProbe &probe, StandInThread &web)
{
    using namespace SwitchScenario;
    std::fprintf(stderr, "preparing two accounts, a 100 MB database and the WorkBuddy stand-in...\n");
    web.withStandIn(answerChangingCredits);
    TempHome home;
    StandInApp standIn(home);
    const QString session = home.file(QStringLiteral(".workbuddy/app/session"));
    writeRealisticLoginState(session, uidA, LoginStateShape::realistic());
    home.write(snapshotFile, snapshotOf(uidA));
    home.write(authFile, authDocumentOf(uidA, QStringLiteral("www.workbuddy.example")));
    writeLargeWorkBuddyDb(home.file(dbFile), 100LL * 1000 * 1000);

    auto services = std::make_shared<AppServices>(home.paths(), webOptions(web.baseUrl()));
    runTask(services->store().save(profileA(), AuthBundle{uidA, 1, readLoginState(session)}));
    runTask(services->store().save(profileB(),
                                   AuthBundle{uidB, 1, generatedLoginState(uidB, LoginStateShape::realistic())}));
    runTask(services->store().saveAuthorized(profileA(), credentialOf(uidA)));
    runTask(services->store().saveAuthorized(profileB(), credentialOf(uidB)));
    runTask(services->store().saveAuthDocument(
        uidB, QString::fromUtf8(authDocumentOf(uidB, QStringLiteral("www.workbuddy.example")))));
    runTask(services->store().saveAccountSnapshot(uidB, QString::fromUtf8(snapshotOf(uidB))));

    standIn.setControl(QJsonObject{{QStringLiteral("lifetimeMs"), 0}});
    standIn.start();
    if (!standIn.waitForReport()) {
        std::fprintf(stderr, "the WorkBuddy stand-in did not start\n");
        return;
    }
    standIn.clearReport();

    AccountSession accountSession(services);
    runTask(accountSession.load());
    QObject::connect(&accountSession, &AccountSession::switchProgress, &accountSession, [](const QString &stage) {
        capturedLog.push_back({nowMs(), QStringLiteral("stage: ") + stage});
    });
    measure(probe, QStringLiteral("switch A->B"),
            [&accountSession] { return outcomeNote(runTask(accountSession.switchTo(uidB))); });
    standIn.clearReport();
    measure(probe, QStringLiteral("switch B->A"),
            [&accountSession] { return outcomeNote(runTask(accountSession.switchTo(uidA))); });
}

// Fifty saved accounts whose figures all change: fifty write-throughs into the index.
void refreshCredits(HoldProbe &probe, StandInThread &web)
{
    std::fprintf(stderr, "preparing fifty accounts...\n");
    web.withStandIn(answerChangingCredits);
    TempHome home;
    auto services = std::make_shared<AppServices>(home.paths(), webOptions(web.baseUrl()));
    for (int i = 0; i < 50; ++i) {
        const QString uid = QStringLiteral("account-%1").arg(i);
        runTask(services->store().saveAuthorized(plainProfile(uid, 1.0), credentialOf(uid)));
    }
    AccountSession accountSession(services);
    runTask(accountSession.load());
    for (int round = 1; round <= 2; ++round) {
        measure(probe, QStringLiteral("credits refresh x50 #%1").arg(round), [&accountSession, &services] {
            runTask(accountSession.refreshCredits());
            return services->freshCredits().size() == 50 ? QString() : QStringLiteral("FAILED: not all refreshed");
        });
    }
}

// Usage of one account over 10,000 sessions and about 1,000,000 log lines, with 100 MB of
// audit logs, as WorkBuddy leaves them.

void buildUsage(HoldProbe &probe, StandInThread &web)
{
    std::fprintf(stderr, "generating 10,000 sessions of usage...\n");
    web.withStandIn(answerChangingCredits);
    TempHome home;
    const WorkBuddyPaths paths(home.paths().workbuddyRoot());
    const qint64 lines = UsageTree::write(paths).lines;
    home.write(QDir(home.path()).relativeFilePath(paths.accountSnapshotFile()),
               SwitchScenario::snapshotOf(QString::fromLatin1(UsageTree::uid)));
    std::fprintf(stderr, "%lld log lines\n", static_cast<long long>(lines));

    auto services = std::make_shared<AppServices>(home.paths(), webOptions(web.baseUrl()));
    runTask(services->store().saveAuthorized(plainProfile(QString::fromLatin1(UsageTree::uid), 1.0),
                                             credentialOf(QString::fromLatin1(UsageTree::uid))));
    AccountSession accountSession(services);
    const auto load = [&accountSession] {
        const AccountSession::Outcome outcome = runTask(accountSession.load());
        if (!outcome.succeeded()) {
            return outcomeNote(outcome);
        }
        const auto &data = accountSession.data();
        return QStringLiteral("%1 days of usage").arg(data ? data->statistics.days.size() : 0);
    };
    measure(probe, QStringLiteral("usage build (cold)"), load);
    measure(probe, QStringLiteral("usage build (warm)"), load);
}

// Adding an account by browser authorization into a vault of fifty, and deleting one
// whose saved login state is realistic.
void addAndDelete(HoldProbe &probe, StandInThread &web, bool add, bool remove)
{
    using namespace SwitchScenario;
    std::fprintf(stderr, "preparing a vault of fifty-one accounts...\n");
    web.withStandIn([](WebStandIn &standIn) {
        answerChangingCredits(standIn);
        standIn.answer(statePath, 200, R"({"data":{"state":"s-1","authUrl":"https://login.workbuddy.example/a"}})");
        standIn.script(tokenPath, {{404, ""}, {404, ""}, {200, R"({"data":{"accessToken":"tok-new"}})"}});
        standIn.answer(accountPath, 200,
                       R"({"data":{"account":{"uid":"44444444-4444-4444-8444-444444444444","nickname":"Nick",)"
                       R"("type":"personal","editionType":"pro"}}})");
        standIn.answer(
            listPath, 200,
            R"({"data":{"accounts":[{"uid":"44444444-4444-4444-8444-444444444444","pluginEnabled":true}]}})");
    });
    TempHome home;
    auto services = std::make_shared<AppServices>(home.paths(), webOptions(web.baseUrl()));
    for (int i = 0; i < 50; ++i) {
        const QString uid = QStringLiteral("account-%1").arg(i);
        runTask(services->store().saveAuthorized(plainProfile(uid, 1.0), credentialOf(uid)));
    }
    runTask(services->store().save(plainProfile(uidC, 5.0),
                                   AuthBundle{uidC, 1, generatedLoginState(uidC, LoginStateShape::realistic())}));
    AccountSession accountSession(services);
    runTask(accountSession.load());
    if (add) {
        measure(probe, QStringLiteral("add account"),
                [&accountSession] { return outcomeNote(runTask(accountSession.addAccount())); });
    }
    if (remove) {
        measure(probe, QStringLiteral("delete account (31 MiB)"),
                [&accountSession] { return outcomeNote(runTask(accountSession.deleteAccount(uidC))); });
    }
}

// The synchronous steps of a switch on their own, each under the probe, on login states of
// the same realistic size: which of them holds the thread, and for how long.
void switchSteps(HoldProbe &probe)
{
    using namespace SwitchScenario;
    std::fprintf(stderr, "preparing the steps of a switch...\n");
    TempHome home;
    const QString session = home.file(QStringLiteral(".workbuddy/app/session"));
    writeRealisticLoginState(session, uidA, LoginStateShape::realistic());
    AppServices services(home.paths());
    AccountStore &store = services.store();
    runTask(store.save(profileB(), AuthBundle{uidB, 1, generatedLoginState(uidB, LoginStateShape::realistic())}));
    for (int i = 0; i < 48; ++i) {
        const QString uid = QStringLiteral("account-%1").arg(i);
        runTask(store.saveAuthorized(plainProfile(uid, 1.0), credentialOf(uid)));
    }
    const WorkBuddyPaths paths(home.paths().workbuddyRoot());
    const AuthSnapshotService snapshots(paths);
    FileSecretStore secrets(Fs::join({home.paths().appSupportDir(), QStringLiteral("secrets")}));
    CryptoService crypto(secrets);

    QString sealedPath;
    qint64 sealedSize = 0;
    QDirIterator files(store.accountsDir(), QDir::Files);
    while (files.hasNext()) {
        const QFileInfo info(files.next());
        if (info.size() > sealedSize) {
            sealedSize = info.size();
            sealedPath = info.filePath();
        }
    }
    const auto megabytes = [](qint64 bytes) { return QStringLiteral("%1 MB").arg(double(bytes) / 1e6, 0, 'f', 1); };

    QByteArray sealedBytes;
    measure(probe, QStringLiteral("step: read sealed file"), [&] {
        sealedBytes = Fs::readAll(sealedPath);
        return megabytes(sealedBytes.size());
    });
    QByteArray plaintext;
    measure(probe, QStringLiteral("step: CryptoService::open"), [&] {
        plaintext = runTask(crypto.open(sealedBytes));
        return megabytes(plaintext.size()) + QStringLiteral(" of plaintext");
    });
    std::optional<AuthBundle> bundle;
    measure(probe, QStringLiteral("step: AuthBundle::tryDecode"), [&] {
        bundle = AuthBundle::tryDecode(plaintext);
        return bundle ? QString() : QStringLiteral("FAILED: not a bundle");
    });
    plaintext = QByteArray();
    measure(probe, QStringLiteral("step: store.loadBundle"),
            [&] { return runTask(store.loadBundle(uidB)) ? QString() : QStringLiteral("FAILED: no bundle"); });
    AuthBundle captured;
    measure(probe, QStringLiteral("step: capture login state"), [&] {
        captured = runTask(snapshots.capture(uidA));
        return QStringLiteral("%1 files").arg(captured.files.size());
    });
    QByteArray encoded;
    measure(probe, QStringLiteral("step: AuthBundle::encode"), [&] {
        encoded = captured.encode();
        return megabytes(encoded.size());
    });
    std::optional<SealedText> sealed;
    measure(probe, QStringLiteral("step: CryptoService::seal"), [&] {
        sealed.emplace(runTask(crypto.seal(encoded)));
        return megabytes(sealed->size());
    });
    measure(probe, QStringLiteral("step: writeAtomic sealed"), [&] {
        writeAtomic(home.file(QStringLiteral("sealed-copy")),
                    [&sealed](const Fs::ByteSink &sink) { sealed->writeTo(sink); });
        return QString();
    });
    sealed.reset();
    encoded = QByteArray();
    measure(probe, QStringLiteral("step: store.save"), [&] {
        runTask(store.save(profileA(), captured));
        return QString();
    });
    measure(probe, QStringLiteral("step: restore login state"), [&] {
        runTask(snapshots.restore(*bundle));
        return QString();
    });
    measure(probe, QStringLiteral("step: index write-through"), [&] {
        runTask(store.saveCachedCredits(uidB, 77.0));
        return QStringLiteral("%1 accounts").arg(runTask(store.list()).size());
    });
}

} // namespace

int main(int argc, char **argv)
{
    TimedApplication app(argc, argv);
    previousHandler = qInstallMessageHandler(captureMessage);

    QStringList chosen;
    std::chrono::milliseconds interval = 2ms;
    for (const QString &argument : app.arguments().mid(1)) {
        if (argument.startsWith(QStringLiteral("--interval="))) {
            interval = std::chrono::milliseconds(argument.mid(11).toInt());
        } else if (argument.startsWith(QStringLiteral("--top="))) {
            topHolds = argument.mid(6).toInt();
        } else if (argument == QStringLiteral("--log")) {
            echoLog = true;
        } else if (QStringList{QStringLiteral("switch"), QStringLiteral("credits"), QStringLiteral("usage"),
                               QStringLiteral("add"), QStringLiteral("delete"), QStringLiteral("steps")}
                       .contains(argument)) {
            chosen.append(argument);
        } else {
            std::fprintf(stderr,
                         "usage: gui_latency_bench [switch] [credits] [usage] [add] [delete] [steps] [--interval=MS] "
                         "[--top=N] [--log]\n");
            return 2;
        }
    }
    const auto wanted = [&chosen](const char *name) {
        return chosen.isEmpty() || chosen.contains(QLatin1String(name));
    };

    HoldProbe probe(interval);
    StandInThread web;
    QElapsedTimer whole;
    whole.start();
    if (wanted("switch")) {
        switchBothWays(probe, web);
    }
    if (wanted("credits")) {
        refreshCredits(probe, web);
    }
    if (wanted("usage")) {
        buildUsage(probe, web);
    }
    if (wanted("add") || wanted("delete")) {
        addAndDelete(probe, web, wanted("add"), wanted("delete"));
    }
    if (wanted("steps")) {
        switchSteps(probe);
    }
    printTable();
    printHoldPlaces();
    std::printf("\nwhole run %.1f s\n", double(whole.elapsed()) / 1000.0);
    return 0;
}
