// AccountStore::list on arbitrary index content in a temporary HOME. list() never fails,
// lists only safe uids, and an index written from what it listed (markUsed) holds exactly
// those profiles in the index format and reads back equal.
#include "fixed_key_store.h"
#include "fuzz_support.h"

#include "core/platform/macos_paths.h"
#include "core/utils/clock.h"
#include "core/utils/atomic_file.h"
#include "core/utils/fs.h"
#include "data/secure/account_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

namespace {

struct Vault {
    // A memory-backed directory where one exists: the index is written on every run.
    QTemporaryDir home{QDir(QStringLiteral("/dev/shm")).exists()
                           ? QStringLiteral("/dev/shm/tavrolin-fuzz-XXXXXX")
                           : QDir::tempPath() + QStringLiteral("/tavrolin-fuzz-XXXXXX")};
    MacOSPaths paths{home.path()};
    FixedKeyStore keys;
    CryptoService crypto{keys};
    AccountStore store{paths, crypto};
};

Vault &vault()
{
    static Vault instance;
    return instance;
}

// What a profile reads back as once written: JSON has no NaN or infinity, and a blank
// nickname is written without the "remark" it may have come from.
AccountProfile asReadBack(AccountProfile profile)
{
    if (profile.cachedCredits && !std::isfinite(*profile.cachedCredits)) {
        profile.cachedCredits.reset();
    }
    if (profile.nickname.trimmed().isEmpty()) {
        profile.nickname.clear();
    }
    return profile;
}

QByteArray indexText(const QList<AccountProfile> &profiles)
{
    Json array = Json::array();
    for (const AccountProfile &profile : profiles) {
        array.push_back(profile.toJson());
    }
    return JsonX::encodePretty(array);
}

QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::string describe(const QList<AccountProfile> &profiles)
{
    return indexText(profiles).toStdString();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    AccountStore &store = vault().store;
    const QString indexFile = store.indexFile();
    Fs::createDirectories(store.vaultDir());
    const QByteArray input = Fuzz::bytes(data, size);
    writeInPlace(indexFile, input);

    const qint64 firstRead = Clock::nowMs();
    const QList<AccountProfile> listed = runTask(store.list());
    const qint64 firstReadEnd = Clock::nowMs();
    for (const AccountProfile &profile : listed) {
        FUZZ_CHECK(AuthBundle::isSafeUid(profile.uid), Fuzz::quoted(profile.uid));
    }

    // An update for an account that is not listed writes nothing.
    QString absent = QStringLiteral("fuzz-absent-uid");
    while (std::any_of(listed.begin(), listed.end(), [&absent](const auto &p) { return p.uid == absent; })) {
        absent += u'x';
    }
    runTask(store.markUsed(absent));
    FUZZ_CHECK(fileContent(indexFile) == input, "markUsed of an unlisted uid rewrote the index");
    if (listed.isEmpty()) {
        return 0;
    }

    const qint64 before = Clock::nowMs();
    runTask(store.markUsed(listed.first().uid));
    const qint64 after = Clock::nowMs();
    const QList<AccountProfile> reread = runTask(store.list());
    FUZZ_CHECK(reread.size() == listed.size(), describe(reread));
    const auto usedAt = reread.first().lastUsedAt;
    FUZZ_CHECK(usedAt && *usedAt >= before && *usedAt <= after, describe(reread));

    // A creation time that could not be read is the time of reading, which markUsed did again.
    QList<AccountProfile> written = listed;
    for (qsizetype i = 0; i < written.size(); ++i) {
        const qint64 readAgain = reread[i].createdAt;
        if (written[i].createdAt != readAgain && written[i].createdAt >= firstRead &&
            written[i].createdAt <= firstReadEnd && readAgain >= before && readAgain <= after) {
            written[i].createdAt = readAgain;
        }
    }
    written.first() = written.first().copyWith(*usedAt);
    FUZZ_CHECK(fileContent(indexFile) == indexText(written), describe(written));
    QList<AccountProfile> expected;
    for (const AccountProfile &profile : written) {
        expected.append(asReadBack(profile));
    }
    FUZZ_CHECK(reread == expected, describe(reread) + "\nexpected:\n" + describe(expected));
    return 0;
}
