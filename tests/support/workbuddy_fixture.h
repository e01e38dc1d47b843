#pragma once

#include "temp_home.h"

#include "data/secure/account_store.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <chrono>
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
    void clearReport() const;
    void kill() const;

private:
    const TempHome &m_home;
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
