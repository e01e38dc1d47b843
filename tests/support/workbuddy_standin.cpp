// Stands in for the WorkBuddy desktop application in tests. Installed into a temporary
// HOME as Applications/WorkBuddy.app/Contents/MacOS/WorkBuddy, it loads the account named
// by the login state (the uid cookie of "Cookies", or its older plain-text form
// "uid=<uid>"; see login_state.h) or, without one, by the auth document, writes
// WorkBuddy's account snapshot for it, holds workbuddy.db open and quits on SIGTERM.
//
// $HOME/workbuddy-standin.json may ask for misbehaviour at start:
//   "ignoreQuit": n         the first n SIGTERMs are ignored (1: the polite quit only)
//   "loadUid": "<uid>"      load this account whatever the login state says
//   "guardSnapshot": true   on the first quit request take workbuddy.db's write lock and
//                           hold it until someone else writes the account snapshot, then
//                           write its own account back once and let go of the lock
//   "deleteSnapshot": true  remove the account snapshot instead of writing it
//   "exitAtOnce": true      exit before loading anything
//   "startDelayMs": n       wait n ms before loading
//   "lifetimeMs": n         quit after n ms (default 120000; 0: live until asked to quit)
//   "signIn": true          with no login state, sign in as the auth document's account and
//                           write a (small) login state for it, as WorkBuddy does
//   "writeOnQuit": true     as it quits, write the loaded account's Cookies, as WorkBuddy
//                           writes its login files when it quits
// After loading it writes $HOME/workbuddy-standin-report.json with what it saw, including the
// descriptors it was started with ("stdio": where 0, 1 and 2 lead; "inheritedFds": any other).
// Each quit request (SIGTERM) is counted in $HOME/workbuddy-standin-quits, so that a test can
// tell whether a stand-in was ever signalled.

#include "login_state.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

// The descriptors this process was started with, read before Qt opens any of its own.
struct StartDescriptors {
    QJsonArray stdio;
    QJsonArray inherited;
};

StartDescriptors startDescriptors()
{
    StartDescriptors found;
    QDirIterator entries(QStringLiteral("/proc/self/fd"), QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    QList<int> numbers;
    while (entries.hasNext()) {
        numbers.append(QFileInfo(entries.next()).fileName().toInt());
    }
    std::sort(numbers.begin(), numbers.end());
    for (const int fd : numbers) {
        const QString target = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
        // The directory listing itself is open while it is read.
        if (target == QStringLiteral("/proc/%1/fd").arg(::getpid())) {
            continue;
        }
        if (fd <= 2) {
            found.stdio.append(target);
        } else {
            found.inherited.append(QStringLiteral("%1 -> %2").arg(fd).arg(target));
        }
    }
    return found;
}

void onTerminate(int)
{
    const char byte = 1;
    (void)!::write(signalPipe[1], &byte, 1);
}

QJsonObject readJsonObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(content);
        file.commit();
    }
}

class StandIn {
public:
    StandIn(QString home, StartDescriptors descriptors) :
        m_home(std::move(home)),
        m_control(readJsonObject(m_home + QStringLiteral("/workbuddy-standin.json"))),
        m_descriptors(std::move(descriptors))
    {
    }
    StandIn(const StandIn &) = delete;
    StandIn &operator=(const StandIn &) = delete;
    ~StandIn() { sqlite3_close_v2(m_db); }

    [[nodiscard]] const QJsonObject &control() const { return m_control; }

    void onQuitRequest()
    {
        ++m_quitRequests;
        writeFile(m_home + QStringLiteral("/workbuddy-standin-quits"), QByteArray::number(m_quitRequests));
        if (m_quitRequests == 1 && m_control.value(QStringLiteral("guardSnapshot")).toBool()) {
            guardSnapshot();
        }
        if (m_quitRequests <= m_control.value(QStringLiteral("ignoreQuit")).toInt()) {
            return;
        }
        if (m_control.value(QStringLiteral("writeOnQuit")).toBool() && !m_uid.isEmpty()) {
            writeFile(m_home + QStringLiteral("/.workbuddy/app/session/Cookies"), "uid=" + m_uid.toUtf8());
        }
        QCoreApplication::quit();
    }

    void load()
    {
        const QString authPath =
            m_home +
            QStringLiteral("/Library/Application Support/WorkBuddyExtension/Data/Public/auth/workbuddy-desktop.info");
        const QString fromCookies =
            cookiesUid(m_home + QStringLiteral("/.workbuddy/app/session/Cookies")).value_or(QString());
        const QString fromAuth = readJsonObject(authPath)
                                     .value(QStringLiteral("account"))
                                     .toObject()
                                     .value(QStringLiteral("uid"))
                                     .toString();
        QString uid = m_control.value(QStringLiteral("loadUid")).toString();
        if (uid.isEmpty()) {
            uid = fromCookies.isEmpty() ? fromAuth : fromCookies;
        }

        const QString db = m_home + QStringLiteral("/.workbuddy/workbuddy.db");
        if (QFile::exists(db)) {
            sqlite3_open_v2(QFile::encodeName(db).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_exec(m_db, "SELECT count(*) FROM sessions", nullptr, nullptr, nullptr);
        }

        m_uid = uid;
        if (fromCookies.isEmpty() && !fromAuth.isEmpty() && uid == fromAuth &&
            m_control.value(QStringLiteral("signIn")).toBool()) {
            try {
                writeRealisticLoginState(m_home + QStringLiteral("/.workbuddy/app/session"), uid,
                                         LoginStateShape::small());
            } catch (const std::exception &error) {
                std::fprintf(stderr, "stand-in: no login state written: %s\n", error.what());
            }
        }
        if (m_control.value(QStringLiteral("deleteSnapshot")).toBool()) {
            QFile::remove(snapshotPath());
        } else if (!uid.isEmpty()) {
            writeSnapshot();
        }

        const QJsonObject report{{QStringLiteral("pid"), qint64(QCoreApplication::applicationPid())},
                                 {QStringLiteral("uid"), uid},
                                 {QStringLiteral("cookiesUid"), fromCookies},
                                 {QStringLiteral("authUid"), fromAuth},
                                 {QStringLiteral("stdio"), m_descriptors.stdio},
                                 {QStringLiteral("inheritedFds"), m_descriptors.inherited}};
        writeFile(m_home + QStringLiteral("/workbuddy-standin-report.json"), QJsonDocument(report).toJson());
    }

private:
    [[nodiscard]] QString snapshotPath() const
    {
        return m_home + QStringLiteral("/.workbuddy/storage/skeleton/account-snapshot.json");
    }

    [[nodiscard]] QString snapshotUid() const
    {
        return readJsonObject(snapshotPath())
            .value(QStringLiteral("primary"))
            .toObject()
            .value(QStringLiteral("uid"))
            .toString();
    }

    void writeSnapshot() const
    {
        QJsonObject primary = readJsonObject(snapshotPath()).value(QStringLiteral("primary")).toObject();
        if (primary.value(QStringLiteral("uid")).toString() != m_uid) {
            primary = QJsonObject{{QStringLiteral("uid"), m_uid}};
        }
        primary.insert(QStringLiteral("loadedBy"), QStringLiteral("stand-in"));
        writeFile(snapshotPath(),
                  QJsonDocument(QJsonObject{{QStringLiteral("primary"), primary}}).toJson(QJsonDocument::Compact));
    }

    void guardSnapshot()
    {
        if (m_db == nullptr || sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            return;
        }
        auto *poll = new QTimer(QCoreApplication::instance());
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll] {
            if (!QFileInfo::exists(snapshotPath()) || snapshotUid() == m_uid) {
                return;
            }
            writeSnapshot();
            // Nothing was written under the lock; ending the transaction always lets go.
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            poll->deleteLater();
            poll->stop();
        });
        poll->start(10);
    }

    QString m_home;
    QString m_uid;
    QJsonObject m_control;
    StartDescriptors m_descriptors;
    sqlite3 *m_db = nullptr;
    int m_quitRequests = 0;
};

} // namespace

int main(int argc, char **argv)
{
    const QString home = qEnvironmentVariable("HOME");
    StandIn standIn(home, startDescriptors());
    // Before Qt starts: a WorkBuddy that dies at once.
    if (standIn.control().value(QStringLiteral("exitAtOnce")).toBool()) {
        return 0;
    }
    QCoreApplication app(argc, argv);

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        return 2;
    }
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&standIn] {
        char byte = 0;
        (void)!::read(signalPipe[0], &byte, 1);
        standIn.onQuitRequest();
    });
    struct sigaction action {};
    action.sa_handler = &onTerminate;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);

    // Never outlive the test that started it, even when the test crashed.
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&home] {
        if (!QFileInfo::exists(home)) {
            QCoreApplication::quit();
        }
    });
    watchdog.start(200);
    const int lifetime = standIn.control().value(QStringLiteral("lifetimeMs")).toInt(120000);
    if (lifetime > 0) {
        QTimer::singleShot(lifetime, &app, &QCoreApplication::quit);
    }

    const int delay = standIn.control().value(QStringLiteral("startDelayMs")).toInt();
    QTimer::singleShot(delay, &app, [&standIn] { standIn.load(); });
    return app.exec();
}
