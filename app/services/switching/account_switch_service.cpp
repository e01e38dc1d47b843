#include "services/switching/account_switch_service.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/utils/atomic_file.h"
#include "core/utils/clock.h"
#include "core/utils/crash_point.h"
#include "core/utils/fs.h"
#include "core/utils/jsonx.h"
#include "core/utils/off_thread.h"
#include "data/workbuddy/workbuddy_domain.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const QString loggedOutSuffix = QStringLiteral(".logged-out");
const QString snapshotTempSuffix = QStringLiteral(".tavrolin.tmp");
const QString switchMarkerName = QStringLiteral(".switch-in-progress");

std::string utf8(const QString &text)
{
    return text.toStdString();
}

void deleteFileIfExists(const QString &path)
{
    if (Fs::kindOf(path, false) != Fs::EntryKind::none) {
        Fs::remove(path);
    }
}

std::optional<QByteArray> readIfExists(const QString &path)
{
    if (!Fs::exists(path)) {
        return std::nullopt;
    }
    return Fs::readAll(path);
}

// The profile of an account saved for the first time, before WorkBuddy's snapshot fills it in.
AccountProfile newProfile(const QString &uid)
{
    AccountProfile profile;
    profile.uid = uid;
    profile.createdAt = Clock::nowMs();
    return profile;
}

void reportStage(const SwitchProgress &progress, SwitchStage stage)
{
    if (progress) {
        progress(stage);
    }
}

void logStep(const char *step)
{
    qCInfo(lcSwitch) << "step:" << step;
}

void logRollBack(const char *step, const std::optional<QString> &error)
{
    if (error) {
        qCWarning(lcSwitch).noquote() << "roll back:" << step << "failed:" << *error;
    } else {
        qCInfo(lcSwitch) << "roll back:" << step;
    }
}

// Replaces the account snapshot through a temporary of its own, as WorkBuddy expects.
void writeAccountSnapshot(const QString &path, const QByteArray &content)
{
    Fs::createDirectories(QFileInfo(path).path());
    writeAtomic(path, content, {path + snapshotTempSuffix, false});
}

bool isMemberMissing(const Json &object, const char *key)
{
    const Json *value = JsonX::member(object, key);
    return value == nullptr || value->is_null();
}

} // namespace

// What stood at the auth document's path (and its logged-out marker) before the switch
// wrote there, so that a rollback leaves credentials and login state of one account.
struct AccountSwitchService::AuthDocumentState {
    std::optional<QByteArray> document;
    std::optional<QByteArray> marker;
};

struct AccountSwitchService::Run {
    QString uid;
    std::optional<AuthBundle> bundle;
    std::optional<QString> authorized;
    std::optional<QString> authDocument;
    std::optional<QString> savedSnapshot;
    std::optional<QString> previousUid;
    bool wasRunning = false;
    std::optional<AuthBundle> previousBundle;
    bool hadSnapshot = false;
    QString previousSnapshot;
    bool snapshotTouched = false;
    bool sessionsSynced = false;
    // Set before the start request: a WorkBuddy started by the switch runs as the target.
    bool startedWorkBuddy = false;
    UnsavedLeaving unsavedLeaving = UnsavedLeaving::refuse;
    // False when an earlier switch was cut off while it changed WorkBuddy's places.
    bool placesTrusted = true;
    std::optional<AuthDocumentState> authDocumentBefore;
    SwitchProgress progress;

    [[nodiscard]] bool hasLeavingAccount() const { return previousUid && !previousUid->isEmpty(); }
    void report(SwitchStage stage) const { reportStage(progress, stage); }
};

AccountSwitchService::AccountSwitchService(const WorkBuddyLauncher &launcher, const IdentityResolver &identity,
                                           const AuthSnapshotService &snapshots, AccountStore &store,
                                           const SessionSyncService &sessionSync,
                                           const AccountProfileReader &profileReader, QString authDocumentPath,
                                           QString accountSnapshotPath, QString defaultHost, Wait wait) :
    m_launcher(launcher),
    m_identity(identity),
    m_snapshots(snapshots),
    m_store(store),
    m_sessionSync(sessionSync),
    m_profileReader(profileReader),
    m_authDocumentPath(std::move(authDocumentPath)),
    m_accountSnapshotPath(std::move(accountSnapshotPath)),
    m_defaultHost(std::move(defaultHost)),
    m_wait(wait)
{
}

QString AccountSwitchService::defaultHostName()
{
    return WorkBuddyDomain::hostOf(WorkBuddyDomain::defaultBaseUrl());
}

QString AccountSwitchService::nobodySignedInText()
{
    return QCoreApplication::translate("AccountSwitchService", "WorkBuddy 当前没有登录的账号。");
}

QString AccountSwitchService::unsavedCurrentText()
{
    return QCoreApplication::translate(
        "AccountSwitchService",
        "WorkBuddy 当前登录的账号尚未保存，切换会丢失它的登录态。请先保存它，或确认不保存后再切换。");
}

QCoro::Task<Result<AccountProfile>> AccountSwitchService::saveCurrent(SwitchProgress progress) const
{
    ProcessLock::Hold vault;
    std::optional<QString> uid;
    bool wasRunning = false;
    try {
        vault = co_await m_store.holdVault();
        uid = co_await m_identity.currentUid();
        if (!uid || uid->isEmpty()) {
            co_return Result<AccountProfile>::err(nobodySignedInText());
        }
        AccountStore::validateUid(*uid);
        const bool saved = co_await isSaved(*uid);
        if (saved) {
            co_return Result<AccountProfile>::err(
                QCoreApplication::translate("AccountSwitchService", "WorkBuddy 当前登录的账号已保存。"));
        }
        // A login state too large to save is refused while WorkBuddy still runs untouched.
        m_snapshots.ensureSavable();
        wasRunning = co_await m_launcher.isRunning();
    } catch (const std::exception &error) {
        co_return Result<AccountProfile>::err(errorText(error));
    }
    qCInfo(lcSwitch).noquote() << "save the signed-in account" << *uid
                               << (wasRunning ? "(WorkBuddy running)" : "(WorkBuddy not running)");

    std::optional<AccountProfile> profile;
    std::optional<QString> detail;
    try {
        profile = co_await captureCurrent(*uid, wasRunning, progress);
    } catch (const std::exception &error) {
        detail = errorText(error);
    }
    // WorkBuddy runs again as before, whatever became of the capture.
    if (wasRunning) {
        try {
            co_await restartAfterSave(*uid, progress);
        } catch (const std::exception &error) {
            detail = detail.value_or(errorText(error));
        }
    }
    if (detail) {
        qCWarning(lcSwitch).noquote() << "saving" << *uid << "failed:" << *detail;
        if (profile) {
            co_await forgetAccount(*uid);
        }
        co_return Result<AccountProfile>::err(detail);
    }
    qCInfo(lcSwitch).noquote() << "saved the signed-in account" << *uid;
    co_return Result<AccountProfile>::ok(*profile);
}

QCoro::Task<AccountProfile> AccountSwitchService::captureCurrent(QString uid, bool wasRunning,
                                                                 SwitchProgress progress) const
{
    if (wasRunning) {
        reportStage(progress, SwitchStage::quittingWorkBuddy);
        co_await m_launcher.stop();
    }
    reportStage(progress, SwitchStage::savingLeavingAccount);
    const std::optional<QByteArray> authDocument = readIfExists(m_authDocumentPath);
    const std::optional<QByteArray> snapshot = readIfExists(m_accountSnapshotPath);
    const AuthBundle bundle = co_await m_snapshots.capture(uid);
    const AccountProfile profile = co_await m_profileReader.read(uid, newProfile(uid));
    std::exception_ptr failure;
    try {
        co_await m_store.save(profile, bundle);
        if (authDocument) {
            co_await m_store.saveAuthDocument(uid, QString::fromUtf8(*authDocument));
        }
        if (snapshot) {
            co_await m_store.saveAccountSnapshot(uid, QString::fromUtf8(*snapshot));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // All or nothing: what was stored of it goes again.
        co_await forgetAccount(uid);
        std::rethrow_exception(failure);
    }
    co_return profile;
}

QCoro::Task<void> AccountSwitchService::restartAfterSave(QString uid, SwitchProgress progress) const
{
    const bool running = co_await m_launcher.isRunning();
    if (running) {
        co_return;
    }
    reportStage(progress, SwitchStage::startingWorkBuddy);
    co_await m_launcher.start();
    reportStage(progress, SwitchStage::waitingForWorkBuddy);
    co_await waitForTarget(std::move(uid));
}

QCoro::Task<void> AccountSwitchService::forgetAccount(QString uid) const
{
    try {
        co_await m_store.deleteAccount(uid);
    } catch (...) {
        qCWarning(lcSwitch).noquote() << "the partly saved account" << uid
                                      << "stays in the vault:" << Log::currentErrorText();
    }
}

QCoro::Task<bool> AccountSwitchService::isSaved(QString uid) const
{
    const QList<AccountProfile> profiles = co_await m_store.list();
    co_return std::any_of(profiles.cbegin(), profiles.cend(),
                          [&uid](const AccountProfile &profile) { return profile.uid == uid; });
}

QCoro::Task<Result<SwitchOutcome>> AccountSwitchService::switchTo(AccountProfile target,
                                                                  std::optional<QString> editionType,
                                                                  std::optional<double> credits,
                                                                  SwitchProgress progress, UnsavedLeaving unsaved) const
{
    AccountStore::validateUid(target.uid);
    // Another Tavrolin process must not change the vault between the steps below, nor
    // during a rollback; this process's own updates go on inside the hold.
    ProcessLock::Hold vault;
    try {
        vault = co_await m_store.holdVault();
    } catch (const std::exception &error) {
        qCWarning(lcSwitch).noquote() << "switch to" << target.uid << "not started:" << errorText(error);
        co_return Result<SwitchOutcome>::err(errorText(error));
    }
    auto run = std::make_shared<Run>();
    run->uid = target.uid;
    run->progress = std::move(progress);
    run->bundle = co_await m_store.loadBundle(run->uid);
    if (!run->bundle) {
        run->authorized = co_await m_store.loadAuthorized(run->uid);
    }
    run->authDocument = co_await m_store.loadAuthDocument(run->uid);
    run->savedSnapshot = co_await m_store.loadAccountSnapshot(run->uid);
    if (!run->bundle && !run->authorized) {
        co_return Result<SwitchOutcome>::err(
            QCoreApplication::translate("AccountSwitchService", "目标账号的登录态不存在或已损坏。"));
    }
    run->previousUid = co_await m_identity.currentUid();
    run->unsavedLeaving = unsaved;
    if (run->hasLeavingAccount() && unsaved == UnsavedLeaving::refuse) {
        // Its login state would be lost: the caller decides, before anything changes.
        const bool saved = co_await isSaved(*run->previousUid);
        if (!saved) {
            co_return Result<SwitchOutcome>::err(unsavedCurrentText());
        }
    }
    // A login state too large to save is refused while WorkBuddy still runs untouched.
    if (run->hasLeavingAccount()) {
        try {
            m_snapshots.ensureSavable();
        } catch (const std::exception &error) {
            co_return Result<SwitchOutcome>::err(errorText(error));
        }
    }
    run->wasRunning = co_await m_launcher.isRunning();
    qCInfo(lcSwitch).noquote() << "switch to" << run->uid << "from" << run->previousUid.value_or(QStringLiteral("none"))
                               << (run->bundle ? "with its login state" : "with its authorization")
                               << (run->wasRunning ? "(WorkBuddy running)" : "(WorkBuddy not running)");

    bool failed = false;
    std::optional<QString> detail;
    try {
        co_await perform(run, std::move(target), std::move(editionType), credits);
    } catch (const std::exception &error) {
        failed = true;
        detail = errorText(error);
    } catch (...) {
        failed = true;
    }
    if (!failed) {
        qCInfo(lcSwitch).noquote() << "switch to" << run->uid << "done";
        co_return Result<SwitchOutcome>::ok(SwitchOutcome{});
    }
    qCWarning(lcSwitch).noquote() << "switch to" << run->uid
                                  << "failed:" << detail.value_or(QStringLiteral("unknown error")) << "- rolling back";
    co_await rollBack(run);
    co_return Result<SwitchOutcome>::err(detail);
}

QCoro::Task<void> AccountSwitchService::perform(std::shared_ptr<Run> run, AccountProfile target,
                                                std::optional<QString> editionType, std::optional<double> credits) const
{
    if (run->wasRunning) {
        run->report(SwitchStage::quittingWorkBuddy);
        co_await m_launcher.stop();
        logStep("WorkBuddy stopped");
    }
    crashPoint("switch.after-stop");
    // After a switch that was cut off, WorkBuddy's places may hold parts of two accounts;
    // the account leaving then was saved before they changed, and that copy must stay.
    run->placesTrusted = !switchCutOffLeaving(run->previousUid);
    const bool saveLeaving = run->hasLeavingAccount() && run->placesTrusted;
    if (saveLeaving) {
        run->report(SwitchStage::savingLeavingAccount);
        co_await saveLeavingAccount(run);
        logStep("leaving account saved");
    } else if (run->hasLeavingAccount()) {
        logStep("leaving account not saved: an earlier switch was cut off and its saved copy stays");
    }

    run->hadSnapshot = Fs::exists(m_accountSnapshotPath);
    if (run->hadSnapshot) {
        run->previousSnapshot = QString::fromUtf8(Fs::readAll(m_accountSnapshotPath));
        if (saveLeaving) {
            co_await m_store.saveAccountSnapshot(*run->previousUid, run->previousSnapshot);
            crashPoint("switch.after-leaving-snapshot");
        }
    }
    run->snapshotTouched = true;

    if (run->hasLeavingAccount()) {
        co_await writeSwitchMarker(*run->previousUid);
    }
    run->authDocumentBefore = readAuthDocumentState();
    co_await putTargetLoginInPlace(run, target);
    logStep("target login in place");
    crashPoint("switch.after-target-login");
    const QString targetSnapshot =
        targetSnapshotDocument(target, run->authDocument, editionType, run->savedSnapshot, credits);
    co_await replaceAccountSnapshot(targetSnapshot);
    co_await removeSwitchMarker();
    logStep("account snapshot written");
    crashPoint("switch.after-target-snapshot");
    run->report(SwitchStage::handingOverSessions);
    co_await m_sessionSync.syncTo(run->uid);
    run->sessionsSynced = true;
    logStep("sessions handed over");
    crashPoint("switch.after-session-sync");

    run->report(SwitchStage::startingWorkBuddy);
    run->startedWorkBuddy = true;
    co_await m_launcher.start();
    logStep("WorkBuddy started");
    crashPoint("switch.after-start");
    run->report(SwitchStage::waitingForWorkBuddy);
    co_await waitForTarget(run->uid);
    logStep("WorkBuddy signed in as the target");
    crashPoint("switch.after-target-loaded");
    co_await m_store.markUsed(run->uid);
}

QCoro::Task<void> AccountSwitchService::saveLeavingAccount(std::shared_ptr<Run> run) const
{
    const QString previousUid = *run->previousUid;
    if (Fs::exists(m_authDocumentPath)) {
        co_await m_store.saveAuthDocument(previousUid, QString::fromUtf8(Fs::readAll(m_authDocumentPath)));
        crashPoint("switch.after-leaving-auth-document");
    }
    run->previousBundle = co_await m_snapshots.capture(previousUid);

    const QList<AccountProfile> profiles = co_await m_store.list();
    const auto saved = std::find_if(profiles.cbegin(), profiles.cend(), [&previousUid](const AccountProfile &profile) {
        return profile.uid == previousUid;
    });
    std::optional<AccountProfile> known;
    if (saved != profiles.cend()) {
        known = *saved;
    } else if (run->unsavedLeaving == UnsavedLeaving::save) {
        known = newProfile(previousUid);
    } else {
        logStep("leaving account is not saved and its login state is let go, as asked");
        co_return;
    }
    const AccountProfile refreshed = co_await m_profileReader.read(previousUid, *known);
    co_await m_store.save(refreshed, *run->previousBundle);
    crashPoint("switch.after-leaving-save");
}

QCoro::Task<void> AccountSwitchService::putTargetLoginInPlace(std::shared_ptr<const Run> run,
                                                              AccountProfile target) const
{
    if (!run->bundle) {
        co_await m_snapshots.clearActiveSession();
        crashPoint("switch.after-clear-session");
        const QString document = run->authDocument ? normalizeAuthDocument(*run->authDocument)
                                                   : legacyAuthDocument(target, run->authorized.value_or(QString()));
        co_await writeAuthDocument(document);
        co_return;
    }
    if (run->authDocument) {
        const QString document = normalizeAuthDocument(*run->authDocument);
        co_await writeAuthDocument(document);
        crashPoint("switch.after-target-auth-document");
    }
    co_await m_snapshots.restore(*run->bundle);
}

QCoro::Task<void> AccountSwitchService::waitForTarget(QString uid) const
{
    using SteadyClock = std::chrono::steady_clock;
    const SteadyClock::time_point startedAt = SteadyClock::now();
    const SteadyClock::duration limit =
        std::max<SteadyClock::duration>(m_wait.interval * m_wait.rounds, m_wait.settle + m_wait.interval);
    bool seenRunning = false;
    while (true) {
        // The snapshot the switch wrote names the target already: only a WorkBuddy that has
        // kept running for the settle time counts as having loaded it.
        const bool running = co_await m_launcher.isRunning();
        const SteadyClock::duration elapsed = SteadyClock::now() - startedAt;
        if (running) {
            seenRunning = true;
        } else if (seenRunning || elapsed >= m_wait.settle) {
            qCWarning(lcSwitch) << "WorkBuddy is not running after its start";
            break;
        }
        if (running && elapsed >= m_wait.settle) {
            const bool loaded = co_await targetLoaded(uid);
            if (loaded) {
                co_return;
            }
        }
        if (elapsed >= limit) {
            break;
        }
        co_await QCoro::sleepFor(m_wait.interval);
    }
    throw StateError(QCoreApplication::translate("AccountSwitchService", "WorkBuddy 未完成目标账号初始化。"));
}

QCoro::Task<void> AccountSwitchService::rollBack(std::shared_ptr<const Run> run) const
{
    // A WorkBuddy started by the switch runs as the target and writes its login files again
    // as it quits: it goes first, and nothing is put back while it still runs.
    bool workBuddyGone = true;
    if (run->startedWorkBuddy) {
        try {
            co_await m_launcher.stop();
            logRollBack("WorkBuddy stopped", std::nullopt);
        } catch (...) {
            workBuddyGone = false;
            logRollBack("WorkBuddy stopped", Log::currentErrorText());
        }
    }
    if (workBuddyGone) {
        co_await putBackLeavingAccount(run);
    } else {
        qCWarning(lcSwitch) << "roll back: WorkBuddy still runs; its places and sessions stay the target's";
    }
    try {
        co_await restartAfterFailure(run->wasRunning);
    } catch (...) {
        logRollBack("WorkBuddy started again", Log::currentErrorText());
    }
}

QCoro::Task<void> AccountSwitchService::putBackLeavingAccount(std::shared_ptr<const Run> run) const
{
    // Each step is tried on its own; a failing one must not keep the others from running.
    if (run->sessionsSynced && run->hasLeavingAccount()) {
        try {
            co_await m_sessionSync.syncTo(*run->previousUid);
            logRollBack("sessions handed back", std::nullopt);
        } catch (...) {
            logRollBack("sessions handed back", Log::currentErrorText());
        }
    }
    // WorkBuddy's places are one account's again only when every step below succeeds.
    bool placesBack = run->previousBundle.has_value() || (!run->hasLeavingAccount() && run->placesTrusted);
    if (run->previousBundle) {
        try {
            co_await m_snapshots.restore(*run->previousBundle);
            logRollBack("login state restored", std::nullopt);
        } catch (...) {
            placesBack = false;
            logRollBack("login state restored", Log::currentErrorText());
        }
        if (run->authDocumentBefore) {
            try {
                co_await putBackAuthDocument(*run->authDocumentBefore);
                logRollBack("auth document put back", std::nullopt);
            } catch (...) {
                placesBack = false;
                logRollBack("auth document put back", Log::currentErrorText());
            }
        }
    }
    if (run->snapshotTouched) {
        try {
            co_await restoreAccountSnapshot(run->previousSnapshot, run->hadSnapshot);
            logRollBack("account snapshot restored", std::nullopt);
        } catch (...) {
            placesBack = false;
            logRollBack("account snapshot restored", Log::currentErrorText());
        }
    }
    if (placesBack) {
        try {
            co_await removeSwitchMarker();
        } catch (...) {
            logRollBack("switch marker removed", Log::currentErrorText());
        }
    } else {
        qCWarning(lcSwitch) << "roll back: WorkBuddy's places may hold parts of two accounts; the marker stays";
    }
}

QCoro::Task<void> AccountSwitchService::restartAfterFailure(bool wasRunning) const
{
    // No co_await inside a short-circuit condition: GCC 12 miscompiles it.
    if (!wasRunning) {
        co_return;
    }
    const bool running = co_await m_launcher.isRunning();
    if (running) {
        co_return;
    }
    try {
        co_await m_launcher.start();
        logRollBack("WorkBuddy started again", std::nullopt);
    } catch (...) {
        logRollBack("WorkBuddy started again", Log::currentErrorText());
    }
}

QString AccountSwitchService::switchMarkerPath() const
{
    return Fs::join({m_store.vaultDir(), switchMarkerName});
}

bool AccountSwitchService::switchCutOffLeaving(const std::optional<QString> &uid) const
{
    const QString marker = switchMarkerPath();
    if (Fs::kindOf(marker, false) == Fs::EntryKind::none) {
        return false;
    }
    // A marker naming another account means WorkBuddy has been signed in again since.
    try {
        return !uid || QString::fromUtf8(Fs::readAll(marker)) == *uid;
    } catch (const FileSystemError &) {
        return true;
    }
}

QCoro::Task<void> AccountSwitchService::writeSwitchMarker(QString leavingUid) const
{
    QCoro::Task<void> writing =
        runOffThread([marker = switchMarkerPath(), content = leavingUid.toUtf8()] { writeAtomic(marker, content); });
    co_await writing;
}

QCoro::Task<void> AccountSwitchService::removeSwitchMarker() const
{
    QCoro::Task<void> removing = runOffThread([marker = switchMarkerPath(), vaultDir = m_store.vaultDir()] {
        if (Fs::kindOf(marker, false) != Fs::EntryKind::none) {
            Fs::remove(marker);
            Fs::syncDirectory(vaultDir);
        }
    });
    co_await removing;
}

QString AccountSwitchService::markerPath() const
{
    return m_authDocumentPath + loggedOutSuffix;
}

AccountSwitchService::AuthDocumentState AccountSwitchService::readAuthDocumentState() const
{
    return AuthDocumentState{readIfExists(m_authDocumentPath), readIfExists(markerPath())};
}

QCoro::Task<void> AccountSwitchService::putBackAuthDocument(AuthDocumentState state) const
{
    QCoro::Task<void> writing = runOffThread([document = m_authDocumentPath, marker = markerPath(), state] {
        if (state.document) {
            writeInPlace(document, *state.document);
        } else {
            deleteFileIfExists(document);
        }
        if (state.marker) {
            writeInPlace(marker, *state.marker);
        }
    });
    co_await writing;
}

QCoro::Task<bool> AccountSwitchService::targetLoaded(QString uid) const
{
    try {
        if (!Fs::exists(m_accountSnapshotPath)) {
            co_return true;
        }
        const Json decoded = JsonX::decode(Fs::readAll(m_accountSnapshotPath));
        const Json *primary = JsonX::member(decoded, "primary");
        if (primary != nullptr && primary->is_object()) {
            const Json *loaded = JsonX::member(*primary, "uid");
            if (loaded != nullptr && loaded->is_string()) {
                co_return JsonX::str(loaded) == uid;
            }
        }
    } catch (...) {
        co_return false;
    }
    const std::optional<QString> current = co_await m_identity.currentUid();
    co_return current == uid;
}

QString AccountSwitchService::targetSnapshotDocument(const AccountProfile &target,
                                                     const std::optional<QString> &authDocument,
                                                     const std::optional<QString> &editionType,
                                                     const std::optional<QString> &savedSnapshot,
                                                     std::optional<double> credits) const
{
    const QString type = target.type.value_or(QStringLiteral("personal"));
    Json record;
    const std::pair<const std::optional<QString> *, const char *> sources[] = {{&savedSnapshot, "primary"},
                                                                               {&authDocument, "account"}};
    for (const auto &[text, key] : sources) {
        if (!*text || (*text)->isEmpty()) {
            continue;
        }
        const std::optional<Json> decoded = JsonX::tryDecode((*text)->toUtf8());
        const Json *candidate = decoded ? JsonX::member(*decoded, key) : nullptr;
        const Json *candidateUid = candidate != nullptr ? JsonX::member(*candidate, "uid") : nullptr;
        if (candidate != nullptr && candidate->is_object() && candidateUid != nullptr && candidateUid->is_string() &&
            JsonX::str(candidateUid) == target.uid) {
            record = *candidate;
            break;
        }
    }
    if (!record.is_object()) {
        record = Json::object();
        record["uid"] = utf8(target.uid);
        record["nickname"] = utf8(target.nickname);
        record["type"] = utf8(type);
    }

    record["version"] = 1;
    record["uid"] = utf8(target.uid);
    record["nickname"] = utf8(target.nickname);
    record["type"] = utf8(type);
    record["savedAt"] = Clock::nowMs();

    const std::optional<QString> edition = editionType && !editionType->isEmpty() ? editionType : target.editionType;
    if (edition && !edition->trimmed().isEmpty()) {
        record["editionType"] = utf8(edition->trimmed());
        record["isPro"] = *edition != QStringLiteral("free");
    }
    if (credits) {
        record["usageLeft"] = utf8(formatUsage(*credits));
    }
    Json document = Json::object();
    document["primary"] = std::move(record);
    return QString::fromUtf8(JsonX::encodeCompact(document));
}

QString AccountSwitchService::formatUsage(double value)
{
    // 'f' with no fraction digits also writes whole numbers beyond the 64-bit range exactly.
    if (std::isfinite(value) && value == std::trunc(value)) {
        return QString::number(value, 'f', 0);
    }
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString AccountSwitchService::legacyAuthDocument(const AccountProfile &target, const QString &authorized) const
{
    Json account = Json::object();
    account["uid"] = utf8(target.uid);
    account["nickname"] = utf8(target.nickname);
    account["type"] = utf8(target.type.value_or(QStringLiteral("personal")));
    account["lastLogin"] = true;
    account["pluginEnabled"] = true;

    Json auth = Json::object();
    if (const std::optional<Json> decoded = JsonX::tryDecode(authorized.toUtf8())) {
        if (decoded->is_object()) {
            auth = *decoded;
        }
    } else {
        auth["accessToken"] = utf8(authorized);
    }
    if (isMemberMissing(auth, "accessToken")) {
        auth["accessToken"] = utf8(authorized);
    }
    if (isMemberMissing(auth, "tokenType")) {
        auth["tokenType"] = "Bearer";
    }
    auth["domain"] = utf8(normalizeDomain(JsonX::member(auth, "domain")));
    if (isMemberMissing(auth, "scope")) {
        auth["scope"] = "openid profile offline_access email";
    }
    if (isMemberMissing(auth, "notBeforePolicy")) {
        auth["notBeforePolicy"] = 0;
    }
    if (isMemberMissing(auth, "sessionState")) {
        auth["sessionState"] = "";
    }

    Json document = Json::object();
    document["account"] = account;
    document["auth"] = std::move(auth);
    document["accounts"] = Json::array({account});
    document["allAccounts"] = Json::array({account});
    return QString::fromUtf8(JsonX::encodeCompact(document));
}

QString AccountSwitchService::normalizeAuthDocument(const QString &text) const
{
    std::optional<Json> decoded = JsonX::tryDecode(text.toUtf8());
    if (!decoded || !decoded->is_object()) {
        return text;
    }
    const auto auth = decoded->find("auth");
    if (auth == decoded->end() || !auth->is_object()) {
        return text;
    }
    (*auth)["domain"] = utf8(normalizeDomain(JsonX::member(*auth, "domain")));
    return QString::fromUtf8(JsonX::encodeCompact(*decoded));
}

QString AccountSwitchService::normalizeDomain(const Json *value) const
{
    return WorkBuddyDomain::normalizeForDocument(value, m_defaultHost);
}

QCoro::Task<void> AccountSwitchService::writeAuthDocument(QString text) const
{
    // Written in place, like WorkBuddy itself does, not through a temporary file.
    QCoro::Task<void> writing =
        runOffThread([document = m_authDocumentPath, marker = markerPath(), content = text.toUtf8()] {
            deleteFileIfExists(marker);
            writeInPlace(document, content);
        });
    co_await writing;
}

QCoro::Task<void> AccountSwitchService::replaceAccountSnapshot(QString text) const
{
    QCoro::Task<void> writing =
        runOffThread([path = m_accountSnapshotPath, content = text.toUtf8()] { writeAccountSnapshot(path, content); });
    co_await writing;
}

QCoro::Task<void> AccountSwitchService::restoreAccountSnapshot(QString previousSnapshot, bool hadSnapshot) const
{
    if (hadSnapshot) {
        co_await replaceAccountSnapshot(std::move(previousSnapshot));
    } else {
        deleteFileIfExists(m_accountSnapshotPath);
    }
}
