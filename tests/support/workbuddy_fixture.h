#pragma once

#include "temp_home.h"

#include "data/secure/account_store.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>

// One row of WorkBuddy's sessions table.
struct SessionRow {
    QString id;
    std::optional<QString> userId;
    QString transport = QStringLiteral("local");
};

// WorkBuddy's database with the tables Tavrolin relies on.
void createWorkBuddyDb(const QString &path, const QList<SessionRow> &rows);
// Session id -> user_id.
QMap<QString, std::optional<QString>> sessionOwners(const QString &path);

// Runs a tool to completion (test side only) and returns its exit code.
int runTool(const QString &program, const QStringList &arguments, QString *stdOut = nullptr);

// The two accounts of switch_scenario.h: A's login state, documents and sessions in
// WorkBuddy's places, A and B saved in the vault (B with its auth document and snapshot).
void seedSwitchScenario(const TempHome &home, AccountStore &store);
// The content of a file below HOME, or "(missing)".
QByteArray contentAt(const TempHome &home, const QString &relative);
// The Local Storage content of an account's saved login state, or "(none)".
QByteArray savedStorage(AccountStore &store, const QString &uid);
// An account's login state is not lost: it is in WorkBuddy's places or in the vault.
bool loginStateKept(const TempHome &home, AccountStore &store, const QString &uid, const QByteArray &storage);

// The WorkBuddy stand-in installed into a temporary HOME. Kills every stand-in of that
// HOME when it goes away, whatever the test did.
class StandInApp {
public:
    explicit StandInApp(const TempHome &home);
    StandInApp(const StandInApp &) = delete;
    StandInApp &operator=(const StandInApp &) = delete;
    ~StandInApp();

    [[nodiscard]] QString bundlePath() const;
    [[nodiscard]] QString executable() const;
    // Misbehaviour for the next start (an empty object means none).
    void setControl(const QJsonObject &control) const;
    // Starts it directly, as WorkBuddy would be opened.
    void start() const;
    // Processes of this HOME's stand-in.
    [[nodiscard]] int processCount() const;
    // Waits (generously) until the stand-in reports having loaded an account; returns the report.
    [[nodiscard]] std::optional<QJsonObject>
    waitForReport(std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
    // Waits until no process of this HOME's stand-in is left.
    bool waitUntilGone(std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
    // Waits until a report says value for key, e.g. written by a copy started later.
    [[nodiscard]] std::optional<QJsonObject> waitForReportWith(const QString &key, const QString &value) const;
    void clearReport() const;
    void kill() const;

private:
    [[nodiscard]] QStringList processMatch() const;

    const TempHome &m_home;
};

// A process that looks like WorkBuddy but is not this HOME's user's: the stand-in started
// under a HOME of its own, from a copy there or (as another user, root only) from a given
// program. It ignores every quit request and counts them; it goes when the decoy does.
class DecoyStandIn {
public:
    // A copy of the stand-in below a HOME of its own, run by this user.
    DecoyStandIn();
    // program run as the user nobody, with a HOME of its own; only root can start it.
    static std::unique_ptr<DecoyStandIn> asOtherUser(const QString &program);
    DecoyStandIn(const DecoyStandIn &) = delete;
    DecoyStandIn &operator=(const DecoyStandIn &) = delete;
    ~DecoyStandIn();

    // True once it has loaded, and for as long as it runs.
    [[nodiscard]] bool waitUntilLoaded() const;
    [[nodiscard]] bool isAlive() const;
    // Quit requests it has received.
    [[nodiscard]] int quitRequests() const;

private:
    DecoyStandIn(const QString &program, std::optional<uid_t> user);
    void start(const QString &program, std::optional<uid_t> user);

    QTemporaryDir m_home;
    QProcess m_process;
};

// Makes a directory refuse new, renamed and deleted entries, also for root (where the
// file system allows the immutable flag); undone when the guard goes away.
class ReadOnlyDir {
public:
    explicit ReadOnlyDir(QString path);
    ReadOnlyDir(const ReadOnlyDir &) = delete;
    ReadOnlyDir &operator=(const ReadOnlyDir &) = delete;
    ~ReadOnlyDir();

    // False when this machine cannot make the directory read-only for us.
    [[nodiscard]] bool effective() const;

private:
    QString m_path;
};
