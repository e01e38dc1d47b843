#pragma once

#include "core/result.h"
#include "data/models/account_profile.h"
#include "data/secure/account_store.h"
#include "data/workbuddy/account_profile_reader.h"
#include "data/workbuddy/identity_resolver.h"
#include "services/switching/auth_snapshot_service.h"
#include "services/switching/session_sync_service.h"
#include "services/switching/switch_progress.h"
#include "services/switching/unsaved_leaving.h"
#include "services/switching/workbuddy_launcher.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

struct SwitchOutcome {};

// How long a switch waits for WorkBuddy to report the target as loaded. The target counts
// as loaded only once the started WorkBuddy has run for settle: an app that dies while it
// reads the swapped login state goes within the first second, and the switch must see that.
struct SwitchWait {
    int rounds = 30;
    std::chrono::milliseconds interval{500};
    std::chrono::milliseconds settle{1000};
};

// Makes WorkBuddy start signed in as a saved account: stops it, saves the leaving
// account, puts the target's login state and documents in place, hands the local
// sessions over, starts WorkBuddy and waits for it to load the target. Any failure after
// the preparation is rolled back and reported as Err.
class AccountSwitchService {
public:
    using Wait = SwitchWait;

    AccountSwitchService(const WorkBuddyLauncher &launcher, const IdentityResolver &identity,
                         const AuthSnapshotService &snapshots, AccountStore &store,
                         const SessionSyncService &sessionSync, const AccountProfileReader &profileReader,
                         QString authDocumentPath, QString accountSnapshotPath, QString defaultHost = defaultHostName(),
                         Wait wait = {});

    // The host of the compiled-in web service address.
    static QString defaultHostName();

    // Errors of the preparation (an unsafe uid) are raised; everything later is an Err. The
    // vault stays held from before the first change until after any rollback; when another
    // process keeps it, the switch is an Err and nothing has changed.
    // progress hears each stage as it begins.
    QCoro::Task<Result<SwitchOutcome>> switchTo(AccountProfile target, std::optional<QString> editionType,
                                                std::optional<double> credits, SwitchProgress progress = {},
                                                UnsavedLeaving unsaved = UnsavedLeaving::refuse) const;
    // Saves the signed-in account that is not saved yet: WorkBuddy is stopped for the capture
    // (as for a switch) and started again when it was running. All or nothing: on any failure
    // the vault holds nothing of it and WorkBuddy runs as before. The saved profile, or Err.
    QCoro::Task<Result<AccountProfile>> saveCurrent(SwitchProgress progress = {}) const;
    // The Err detail of a switch refused because the signed-in account is not saved.
    static QString unsavedCurrentText();
    // The Err detail when WorkBuddy has no account signed in.
    static QString nobodySignedInText();

    // WorkBuddy's documents as the switch builds them.
    [[nodiscard]] QString targetSnapshotDocument(const AccountProfile &target,
                                                 const std::optional<QString> &authDocument,
                                                 const std::optional<QString> &editionType,
                                                 const std::optional<QString> &savedSnapshot,
                                                 std::optional<double> credits) const;
    static QString formatUsage(double value);
    [[nodiscard]] QString legacyAuthDocument(const AccountProfile &target, const QString &authorized) const;
    [[nodiscard]] QString normalizeAuthDocument(const QString &text) const;
    [[nodiscard]] QString normalizeDomain(const Json *value) const;

    // Writers into WorkBuddy's places, on a worker thread since each write is synced;
    // file-system errors pass on.
    QCoro::Task<void> writeAuthDocument(QString text) const;
    QCoro::Task<void> replaceAccountSnapshot(QString text) const;
    QCoro::Task<void> restoreAccountSnapshot(QString previousSnapshot, bool hadSnapshot) const;

    QCoro::Task<bool> targetLoaded(QString uid) const;

    [[nodiscard]] const QString &authDocumentPath() const { return m_authDocumentPath; }
    [[nodiscard]] const QString &accountSnapshotPath() const { return m_accountSnapshotPath; }

private:
    struct Run;
    struct AuthDocumentState;

    QCoro::Task<void> perform(std::shared_ptr<Run> run, AccountProfile target, std::optional<QString> editionType,
                              std::optional<double> credits) const;
    QCoro::Task<void> saveLeavingAccount(std::shared_ptr<Run> run) const;
    // The signed-in account's login state, documents and profile into the vault, WorkBuddy
    // stopped first when it runs; nothing of it is left in the vault when this fails.
    QCoro::Task<AccountProfile> captureCurrent(QString uid, bool wasRunning, SwitchProgress progress) const;
    // WorkBuddy started again after a save, and seen running as uid.
    QCoro::Task<void> restartAfterSave(QString uid, SwitchProgress progress) const;
    // Removes what the vault has of uid; a failure is logged.
    QCoro::Task<void> forgetAccount(QString uid) const;
    QCoro::Task<bool> isSaved(QString uid) const;
    QCoro::Task<void> putTargetLoginInPlace(std::shared_ptr<const Run> run, AccountProfile target) const;
    QCoro::Task<void> waitForTarget(QString uid) const;
    QCoro::Task<void> rollBack(std::shared_ptr<const Run> run) const;
    // WorkBuddy's places and database back to the leaving account, once WorkBuddy is gone.
    QCoro::Task<void> putBackLeavingAccount(std::shared_ptr<const Run> run) const;
    QCoro::Task<void> restartAfterFailure(bool wasRunning) const;
    [[nodiscard]] AuthDocumentState readAuthDocumentState() const;
    QCoro::Task<void> putBackAuthDocument(AuthDocumentState state) const;
    [[nodiscard]] QString markerPath() const;
    // Stands in the vault while the switch changes WorkBuddy's places for a leaving account.
    [[nodiscard]] QString switchMarkerPath() const;
    // True while a switch away from uid (or from anyone, without a uid) was cut off midway.
    [[nodiscard]] bool switchCutOffLeaving(const std::optional<QString> &uid) const;
    QCoro::Task<void> writeSwitchMarker(QString leavingUid) const;
    QCoro::Task<void> removeSwitchMarker() const;

    const WorkBuddyLauncher &m_launcher;
    const IdentityResolver &m_identity;
    const AuthSnapshotService &m_snapshots;
    AccountStore &m_store;
    const SessionSyncService &m_sessionSync;
    const AccountProfileReader &m_profileReader;
    QString m_authDocumentPath;
    QString m_accountSnapshotPath;
    QString m_defaultHost;
    Wait m_wait;
};
