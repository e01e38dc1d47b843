#pragma once

// Two saved WorkBuddy accounts as the switch tests use them: A is signed in to WorkBuddy,
// B waits in the vault. Shared by the in-process switch tests and the crash driver.

#include "facade/app_services.h"
#include "data/models/account_profile.h"
#include "data/models/auth_bundle.h"

#include <QByteArray>
#include <QString>

#include <chrono>

namespace SwitchScenario {

inline const QString uidA = QStringLiteral("11111111-1111-4111-8111-111111111111");
inline const QString uidB = QStringLiteral("22222222-2222-4222-8222-222222222222");
inline const QString uidC = QStringLiteral("33333333-3333-4333-8333-333333333333");

// Locations relative to HOME.
inline const QString cookies = QStringLiteral(".workbuddy/app/session/Cookies");
inline const QString storageFile = QStringLiteral(".workbuddy/app/session/Local Storage/leveldb/000003.log");
inline const QString storageKey = QStringLiteral("Local Storage/leveldb/000003.log");
inline const QString snapshotFile = QStringLiteral(".workbuddy/storage/skeleton/account-snapshot.json");
inline const QString dbFile = QStringLiteral(".workbuddy/workbuddy.db");
inline const QString authFile =
    QStringLiteral("Library/Application Support/WorkBuddyExtension/Data/Public/auth/workbuddy-desktop.info");

// The stand-in reads the account from "uid=<uid>" in Cookies.
inline QByteArray cookiesOf(const QString &uid)
{
    return "uid=" + uid.toUtf8();
}

inline AuthBundle bundleFor(const QString &uid, const QByteArray &storage)
{
    return AuthBundle{uid, 1, {{QStringLiteral("Cookies"), cookiesOf(uid)}, {storageKey, storage}}};
}

inline QByteArray authDocumentOf(const QString &uid, const QString &domain)
{
    return QStringLiteral(R"({"account":{"uid":"%1","nickname":"n"},"auth":{"accessToken":"token-%1","domain":"%2"},)"
                          R"("accounts":[],"allAccounts":[]})")
        .arg(uid, domain)
        .toUtf8();
}

inline QByteArray snapshotOf(const QString &uid)
{
    return QStringLiteral(R"({"primary":{"uid":"%1","nickname":"n-%1"}})").arg(uid).toUtf8();
}

inline AppServices::Options shortTimings(WorkBuddyProcess runner = {})
{
    using namespace std::chrono_literals;
    AppServices::Options options;
    options.processRunner = std::move(runner);
    options.quitDeadline = 1500ms;
    options.quitPollInterval = 50ms;
    options.switchWait = SwitchWait{10, 100ms};
    return options;
}

inline AccountProfile profileA()
{
    return AccountProfile{uidA, QStringLiteral("Alice"), QStringLiteral("personal"), std::nullopt, 1, std::nullopt,
                          10.0};
}

inline AccountProfile profileB()
{
    return AccountProfile{uidB, QStringLiteral("Bob"), std::nullopt, QStringLiteral("pro"), 2, std::nullopt, 50.0};
}

} // namespace SwitchScenario
