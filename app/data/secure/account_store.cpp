#include "data/secure/account_store.h"

#include "core/log.h"
#include "core/errors.h"
#include "core/utils/atomic_file.h"
#include "core/utils/clock.h"
#include "core/utils/file_perm.h"
#include "core/utils/fs.h"
#include "core/utils/off_thread.h"
#include "core/utils/jsonx.h"
#include "core/utils/text.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <cmath>

namespace {

qsizetype indexOfUid(const QList<AccountProfile> &profiles, const QString &uid)
{
    const auto found = std::find_if(profiles.cbegin(), profiles.cend(),
                                    [&uid](const AccountProfile &profile) { return profile.uid == uid; });
    return found == profiles.cend() ? -1 : std::distance(profiles.cbegin(), found);
}

} // namespace

AccountStore::AccountStore(const PlatformPaths &paths, CryptoService &crypto, ProcessLock::Wait vaultWait) :
    m_paths(paths),
    m_crypto(crypto),
    m_vaultLock(lockFile(),
                QCoreApplication::translate("AccountStore", "账号库正被另一个 Tavrolin 进程使用，请稍后再试。"),
                vaultWait),
    // Not a coroutine: it hands back the member's task.
    m_indexChanges([this](std::vector<IndexChange> changes) { return writeIndexChanges(std::move(changes)); })
{
}

QString AccountStore::vaultDir() const
{
    return m_paths.appSupportDir();
}

QString AccountStore::accountsDir() const
{
    return Fs::join({vaultDir(), QStringLiteral("accounts")});
}

QString AccountStore::indexFile() const
{
    return Fs::join({vaultDir(), QStringLiteral("accounts.json")});
}

QString AccountStore::lockFile() const
{
    return Fs::join({vaultDir(), QStringLiteral("vault.lock")});
}

QCoro::Task<ProcessLock::Hold> AccountStore::holdVault()
{
    // The lock file lives in the vault, which the first update of a new vault creates.
    Fs::createDirectories(vaultDir());
    FilePerm::restrictDir(vaultDir());
    co_return co_await m_vaultLock.hold();
}

AccountStore::Places AccountStore::places() const
{
    return Places{vaultDir(), accountsDir(), indexFile()};
}

QString AccountStore::accountFile(const QString &uid, FileKind kind) const
{
    QString suffix;
    switch (kind) {
    case FileKind::bundle:
        suffix = QStringLiteral(".bin");
        break;
    case FileKind::credential:
        suffix = QStringLiteral(".oauth");
        break;
    case FileKind::authDocument:
        suffix = QStringLiteral(".auth");
        break;
    case FileKind::accountSnapshot:
        suffix = QStringLiteral(".account-snapshot");
        break;
    }
    return Fs::join({accountsDir(), uid + suffix});
}

QStringList AccountStore::accountFiles(const QString &uid) const
{
    QStringList files;
    for (const FileKind kind :
         {FileKind::bundle, FileKind::credential, FileKind::authDocument, FileKind::accountSnapshot}) {
        files.append(accountFile(uid, kind));
    }
    return files;
}

void AccountStore::validateUid(const QString &uid)
{
    if (!AuthBundle::isSafeUid(uid)) {
        throw ArgumentError(QStringLiteral("uid"),
                            QCoreApplication::translate("AccountStore", "账号 uid 包含非法路径字符。"), uid);
    }
}

AccountProfile AccountStore::preserveCachedCredits(const AccountProfile &profile, const AccountProfile &existing)
{
    return profile.cachedCredits ? profile : profile.copyWith(std::nullopt, existing.cachedCredits);
}

std::optional<QString> AccountStore::accountSnapshotUid(const QString &snapshot)
{
    const auto decoded = JsonX::tryDecode(snapshot.toUtf8());
    if (!decoded) {
        return std::nullopt;
    }
    const Json &primary = JsonX::mapOf(JsonX::member(JsonX::mapOf(*decoded), "primary"));
    const QString uid = JsonX::str(JsonX::member(primary, "uid"));
    return AuthBundle::isSafeUid(uid) ? std::optional(uid) : std::nullopt;
}

AccountStore::IndexContent AccountStore::readIndex(const QString &indexFile)
{
    IndexContent index;
    try {
        if (!Fs::exists(indexFile)) {
            return index;
        }
        const QByteArray content = Fs::readAll(indexFile);
        index.damaged = !content.isEmpty();
        if (!decodeUtf8Strict(content)) {
            return index;
        }
        const Json decoded = JsonX::decode(content);
        if (!decoded.is_array()) {
            return index;
        }
        for (const Json &element : decoded) {
            AccountProfile profile = AccountProfile::fromJson(JsonX::mapOf(element));
            if (AuthBundle::isSafeUid(profile.uid)) {
                index.profiles.append(std::move(profile));
            }
        }
        index.damaged = false;
    } catch (...) {
        qCWarning(lcVault).noquote() << "the account index cannot be read:" << Log::currentErrorText();
        index.profiles.clear();
    }
    return index;
}

QCoro::Task<QList<AccountProfile>> AccountStore::list() const
{
    co_return readIndex(indexFile()).profiles;
}

void AccountStore::ensureDirs(const Places &places)
{
    for (const QString &directory : {places.vaultDir, places.accountsDir}) {
        Fs::createDirectories(directory);
        FilePerm::restrictDir(directory);
    }
}

void AccountStore::writeIndex(const Places &places, const QList<AccountProfile> &profiles, bool replacesDamaged)
{
    ensureDirs(places);
    // The accounts a damaged index listed cannot be read back, but its bytes may still be
    // recoverable by hand: they are kept beside the vault instead of being overwritten.
    if (replacesDamaged) {
        setDamagedAside(places.indexFile);
    }
    Json array = Json::array();
    for (const AccountProfile &profile : profiles) {
        array.push_back(profile.toJson());
    }
    writeAtomic(places.indexFile, JsonX::encodePretty(array));
}

QCoro::Task<void> AccountStore::writeIndexChanges(std::vector<IndexChange> changes)
{
    const ProcessLock::Hold vault = co_await holdVault();
    QCoro::Task<void> writing = runOffThread([places = places(), changes = std::move(changes)] {
        IndexContent index = readIndex(places.indexFile);
        bool changed = false;
        for (const IndexChange &change : changes) {
            changed = change(index.profiles) || changed;
        }
        if (changed) {
            writeIndex(places, index.profiles, index.damaged);
        }
    });
    co_await writing;
}

QCoro::Task<AsyncMutex::Lock> AccountStore::exclusiveTurn()
{
    AsyncMutex::Lock turn = co_await m_updates.lock();
    co_await m_indexChanges.settled();
    co_return std::move(turn);
}

QCoro::Task<void> AccountStore::commitIndexChange(IndexChange change)
{
    QFuture<void> written;
    {
        // The turn only places the change among the updates: the next one goes on while
        // this change waits for its write.
        const AsyncMutex::Lock turn = co_await m_updates.lock();
        written = m_indexChanges.add(std::move(change));
    }
    co_await written;
}

QCoro::Task<void> AccountStore::record(AccountProfile profile)
{
    QFuture<void> written = m_indexChanges.add([profile = std::move(profile)](QList<AccountProfile> &profiles) {
        const qsizetype position = indexOfUid(profiles, profile.uid);
        if (position < 0) {
            profiles.append(profile);
        } else {
            profiles[position] = preserveCachedCredits(profile, profiles[position]);
        }
        return true;
    });
    co_await written;
}

QCoro::Task<void> AccountStore::markUsed(QString uid)
{
    validateUid(uid);
    QCoro::Task<void> marking = commitIndexChange([uid](QList<AccountProfile> &profiles) {
        const qsizetype position = indexOfUid(profiles, uid);
        if (position < 0) {
            return false;
        }
        profiles[position] = profiles[position].copyWith(Clock::nowMs());
        return true;
    });
    co_await marking;
}

QCoro::Task<void> AccountStore::saveCachedCredits(QString uid, double credits)
{
    validateUid(uid);
    if (!std::isfinite(credits)) {
        co_return;
    }
    QCoro::Task<void> saving = commitIndexChange([uid, credits](QList<AccountProfile> &profiles) {
        const qsizetype position = indexOfUid(profiles, uid);
        // The refresh repeats every few seconds; an unchanged figure costs no disk write.
        if (position < 0 || profiles[position].cachedCredits == credits) {
            return false;
        }
        profiles[position] = profiles[position].copyWith(std::nullopt, credits);
        return true;
    });
    co_await saving;
}

QCoro::Task<void> AccountStore::sealTo(QString path, QByteArray plaintext)
{
    ensureDirs(places());
    const SealedText sealed = co_await m_crypto.seal(std::move(plaintext));
    // Tasks with their work in named variables: GCC 12 destroys temporaries of an awaited
    // expression twice.
    QCoro::Task<void> writing = runOffThread(
        [path, sealed] { writeAtomic(path, [&sealed](const Fs::ByteSink &sink) { sealed.writeTo(sink); }); });
    co_await writing;
}

QCoro::Task<void> AccountStore::save(AccountProfile profile, AuthBundle bundle)
{
    validateUid(profile.uid);
    if (!bundle.isValid() || profile.uid != bundle.uid) {
        throw StateError(QCoreApplication::translate("AccountStore", "账号元数据与认证快照不匹配。"));
    }
    const AsyncMutex::Lock turn = co_await exclusiveTurn();
    const ProcessLock::Hold vault = co_await holdVault();
    // The encoded text holds everything from here on: the bundle goes with the work, so a
    // caller who moved it in gets its memory back before sealing.
    QCoro::Task<QByteArray> encoding = runOffThread([bundle = std::move(bundle)] { return bundle.encode(); });
    QByteArray plaintext = co_await encoding;
    co_await sealTo(accountFile(profile.uid, FileKind::bundle), std::move(plaintext));
    co_await record(std::move(profile));
}

QCoro::Task<void> AccountStore::saveAuthorized(AccountProfile profile, QString credential)
{
    validateUid(profile.uid);
    if (credential.trimmed().isEmpty()) {
        throw ArgumentError(std::nullopt, QCoreApplication::translate("AccountStore", "授权凭据为空。"));
    }
    const AsyncMutex::Lock turn = co_await exclusiveTurn();
    const ProcessLock::Hold vault = co_await holdVault();
    co_await sealTo(accountFile(profile.uid, FileKind::credential), credential.toUtf8());
    co_await record(std::move(profile));
}

QCoro::Task<void> AccountStore::saveAuthDocument(QString uid, QString document)
{
    validateUid(uid);
    const AsyncMutex::Lock turn = co_await exclusiveTurn();
    const ProcessLock::Hold vault = co_await holdVault();
    co_await sealTo(accountFile(uid, FileKind::authDocument), document.toUtf8());
}

QCoro::Task<void> AccountStore::saveAccountSnapshot(QString uid, QString snapshot)
{
    validateUid(uid);
    if (accountSnapshotUid(snapshot) != uid) {
        throw StateError(QCoreApplication::translate("AccountStore", "账号快照与账号 uid 不匹配。"));
    }
    const AsyncMutex::Lock turn = co_await exclusiveTurn();
    const ProcessLock::Hold vault = co_await holdVault();
    co_await sealTo(accountFile(uid, FileKind::accountSnapshot), snapshot.toUtf8());
}

QCoro::Task<std::optional<QByteArray>> AccountStore::openFile(QString uid, FileKind kind)
{
    validateUid(uid);
    const QString path = accountFile(uid, kind);
    if (!Fs::exists(path)) {
        co_return std::nullopt;
    }
    try {
        QCoro::Task<QByteArray> reading = runOffThread([path] { return Fs::readAll(path); });
        QByteArray stored = co_await reading;
        co_return co_await m_crypto.open(std::move(stored));
    } catch (...) {
        qCWarning(lcVault).noquote() << "cannot open" << QFileInfo(path).fileName() << "of" << uid
                                     << "- taken as missing:" << Log::currentErrorText();
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> AccountStore::openText(QString uid, FileKind kind)
{
    const auto plaintext = co_await openFile(std::move(uid), kind);
    if (!plaintext) {
        co_return std::nullopt;
    }
    co_return decodeUtf8Strict(*plaintext);
}

QCoro::Task<std::optional<AuthBundle>> AccountStore::loadBundle(QString uid)
{
    auto plaintext = co_await openFile(uid, FileKind::bundle);
    if (!plaintext) {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<AuthBundle>> decoding =
        runOffThread([text = std::move(*plaintext)]() mutable { return AuthBundle::tryDecode(std::move(text)); });
    std::optional<AuthBundle> bundle = co_await decoding;
    if (!bundle || bundle->uid != uid) {
        co_return std::nullopt;
    }
    co_return bundle;
}

QCoro::Task<std::optional<QString>> AccountStore::loadAuthorized(QString uid)
{
    co_return co_await openText(std::move(uid), FileKind::credential);
}

QCoro::Task<std::optional<QString>> AccountStore::loadAuthDocument(QString uid)
{
    co_return co_await openText(std::move(uid), FileKind::authDocument);
}

QCoro::Task<std::optional<QString>> AccountStore::loadAccountSnapshot(QString uid)
{
    auto snapshot = co_await openText(uid, FileKind::accountSnapshot);
    if (!snapshot || accountSnapshotUid(*snapshot) != uid) {
        co_return std::nullopt;
    }
    co_return snapshot;
}

QCoro::Task<void> AccountStore::deleteAccount(QString uid)
{
    validateUid(uid);
    const AsyncMutex::Lock turn = co_await exclusiveTurn();
    const ProcessLock::Hold vault = co_await holdVault();
    // Unlinking a sealed login state of tens of megabytes waits for the disk like the index
    // write does: both on a worker thread. With the turn held and the index changes asked
    // for before written, the index is this update's to write.
    QCoro::Task<bool> removing =
        runOffThread([places = places(), files = accountFiles(uid), uid] { return removeAccount(places, files, uid); });
    const bool vaultEmpty = co_await removing;
    if (vaultEmpty) {
        co_await m_crypto.resetDek();
    }
}

bool AccountStore::removeAccount(const Places &places, const QStringList &files, const QString &uid)
{
    for (const QString &path : files) {
        if (Fs::kindOf(path, false) != Fs::EntryKind::none) {
            Fs::remove(path);
        }
    }
    IndexContent index = readIndex(places.indexFile);
    QList<AccountProfile> &profiles = index.profiles;
    profiles.removeIf([&uid](const AccountProfile &profile) { return profile.uid == uid; });
    writeIndex(places, profiles, index.damaged);
    // The key goes with the last account, but never while sealed files of another account
    // remain (an index that was damaged and rewritten may no longer list them).
    return profiles.isEmpty() && !hasSealedAccountFiles(places.accountsDir);
}

bool AccountStore::hasSealedAccountFiles(const QString &accountsDir)
{
    const QStringList sealed = QDir(accountsDir)
                                   .entryList({QStringLiteral("*.bin"), QStringLiteral("*.oauth"),
                                               QStringLiteral("*.auth"), QStringLiteral("*.account-snapshot")},
                                              QDir::Files | QDir::Hidden);
    return !sealed.isEmpty();
}
