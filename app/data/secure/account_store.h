#pragma once

#include "core/platform/platform_paths.h"
#include "core/utils/async_mutex.h"
#include "core/utils/group_commit.h"
#include "core/utils/process_lock.h"
#include "data/models/account_profile.h"
#include "data/models/auth_bundle.h"
#include "data/secure/crypto_service.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

// The vault of saved accounts: a plain index (accounts.json) and per-account sealed files.
// Updates (index changes, sealing and deleting account files) take effect one after another
// in the order they were asked for, so overlapping refreshes, switches and deletes never
// lose a change, never bring back a deleted account and never seal under a key being
// removed. Changes of the index alone that are asked for while the index is being written
// go to the disk together in its next write, still in their order; each caller resumes
// once its change is on the disk. Every write holds the vault lock, which keeps other
// Tavrolin processes' updates out meanwhile and reads the index only once it has it. Reads
// take no lock: every file is replaced whole. Disk writes run on worker threads.
class AccountStore {
public:
    AccountStore(const PlatformPaths &paths, CryptoService &crypto, ProcessLock::Wait vaultWait = {});

    [[nodiscard]] QString vaultDir() const;
    [[nodiscard]] QString accountsDir() const;
    [[nodiscard]] QString indexFile() const;
    [[nodiscard]] QString lockFile() const;

    // Keeps other Tavrolin processes out of the vault for as long as the hold lives, e.g.
    // for a whole switch; this process's own updates go on inside it. Raises a StateError
    // when another process keeps the vault past the wait.
    QCoro::Task<ProcessLock::Hold> holdVault();

    // Index side. list() never fails: unreadable content lists as empty.
    QCoro::Task<QList<AccountProfile>> list() const;
    QCoro::Task<void> markUsed(QString uid);
    QCoro::Task<void> saveCachedCredits(QString uid, double credits);

    // Per-account side.
    QCoro::Task<void> save(AccountProfile profile, AuthBundle bundle);
    QCoro::Task<void> saveAuthorized(AccountProfile profile, QString credential);
    QCoro::Task<void> saveAuthDocument(QString uid, QString document);
    QCoro::Task<void> saveAccountSnapshot(QString uid, QString snapshot);
    // Loading never reports damage: missing, corrupt or foreign files give none.
    QCoro::Task<std::optional<AuthBundle>> loadBundle(QString uid);
    QCoro::Task<std::optional<QString>> loadAuthorized(QString uid);
    QCoro::Task<std::optional<QString>> loadAuthDocument(QString uid);
    QCoro::Task<std::optional<QString>> loadAccountSnapshot(QString uid);
    // Removes the account's files and index entry; the key goes with the last account.
    QCoro::Task<void> deleteAccount(QString uid);

    // Raises an argument error unless uid is a safe file-name stem.
    static void validateUid(const QString &uid);
    static AccountProfile preserveCachedCredits(const AccountProfile &profile, const AccountProfile &existing);
    // The uid named by a snapshot's "primary"."uid" when it is safe, otherwise none.
    static std::optional<QString> accountSnapshotUid(const QString &snapshot);

private:
    enum class FileKind { bundle, credential, authDocument, accountSnapshot };

    // The vault's places as values, for work on a worker thread to own.
    struct Places {
        QString vaultDir;
        QString accountsDir;
        QString indexFile;
    };
    struct IndexContent {
        QList<AccountProfile> profiles;
        // The file holds bytes that do not read as an index.
        bool damaged = false;
    };
    // Changes the profiles in place; false when nothing changed and nothing is to be written.
    using IndexChange = std::function<bool(QList<AccountProfile> &profiles)>;

    [[nodiscard]] Places places() const;
    [[nodiscard]] QString accountFile(const QString &uid, FileKind kind) const;
    // Every file the vault may hold for the account.
    [[nodiscard]] QStringList accountFiles(const QString &uid) const;
    static IndexContent readIndex(const QString &indexFile);
    static bool hasSealedAccountFiles(const QString &accountsDir);
    static void ensureDirs(const Places &places);
    static void writeIndex(const Places &places, const QList<AccountProfile> &profiles, bool replacesDamaged);
    // Reads the index, applies the changes in order and writes it back, on a worker thread
    // since the write waits for the disk. The one writer of m_indexChanges.
    QCoro::Task<void> writeIndexChanges(std::vector<IndexChange> changes);
    // The turn of an update that changes more than the index: taken once every index change
    // asked for before it is written, so that the disk changes in the order of the updates.
    QCoro::Task<AsyncMutex::Lock> exclusiveTurn();
    // An update of the index alone: it takes its turn, joins the next index write and
    // resumes once that write is on the disk.
    QCoro::Task<void> commitIndexChange(IndexChange change);
    // Removes the account's files and index entry; true when the vault is left without any
    // account or sealed file, so that the key may go.
    static bool removeAccount(const Places &places, const QStringList &files, const QString &uid);
    QCoro::Task<void> sealTo(QString path, QByteArray plaintext);
    QCoro::Task<std::optional<QByteArray>> openFile(QString uid, FileKind kind);
    QCoro::Task<std::optional<QString>> openText(QString uid, FileKind kind);
    // Within an exclusive turn, so the index write takes this change alone.
    QCoro::Task<void> record(AccountProfile profile);

    const PlatformPaths &m_paths;
    CryptoService &m_crypto;
    AsyncMutex m_updates;
    ProcessLock m_vaultLock;
    GroupCommit<IndexChange> m_indexChanges;
};
