// IdentityResolver::resolve over a WorkBuddy tree built from the input: the account
// snapshot and settings files, and named entries in the partitions, storage and
// connectors directories, each with its own modification time. Resolution never fails,
// and its answer is the one that source priority and newest-first order call for.
#include "fuzz_support.h"

#include "core/utils/atomic_file.h"
#include "core/utils/fs.h"
#include "core/utils/jsonx.h"
#include "data/workbuddy/identity_resolver.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <fuzzer/FuzzedDataProvider.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString uuid = QStringLiteral("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}");

// Members initialise in declaration order, which this relies on: paths is built from home's
// directory, and resolver from paths. The home directory goes under /dev/shm when that directory
// exists, otherwise under the system temporary directory.
struct Tree {
    QTemporaryDir home{QDir(QStringLiteral("/dev/shm")).exists()
                           ? QStringLiteral("/dev/shm/tavrolin-fuzz-XXXXXX")
                           : QDir::tempPath() + QStringLiteral("/tavrolin-fuzz-XXXXXX")};
    WorkBuddyPaths paths{home.filePath(QStringLiteral(".workbuddy"))};
    IdentityResolver resolver{paths};
};

// One tree for the whole run, created on first use; each input wipes paths.root() before building,
// so nothing carries over between inputs.
Tree &tree()
{
    static Tree instance;
    return instance;
}

// Sets both access and modification time to whole seconds. AT_SYMLINK_NOFOLLOW stamps a link
// itself rather than its target, which is why links and their shared target get separate times
// below. A failed call is ignored.
void setModified(const QString &path, qint64 seconds)
{
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
}

// The time is stamped after the write, since writing would otherwise leave the current time on the
// file.
void writeFile(const QString &path, const QByteArray &content, qint64 seconds)
{
    Fs::createDirectories(QFileInfo(path).path());
    writeInPlace(path, content);
    setModified(path, seconds);
}

// A single file name from the input: no separators, not "." or "..", within NAME_MAX.
std::optional<QString> entryName(FuzzedDataProvider &input)
{
    // Slashes and NUL are removed so the name stays one component. The length limit is checked on
    // the encoded bytes, because the decoded text can encode longer than the raw input it came
    // from.
    QString name = QString::fromUtf8(input.ConsumeRandomLengthString(80)).remove(u'/').remove(QChar(u'\0'));
    if (name.isEmpty() || name == u"." || name == u".." || QFile::encodeName(name).size() > 255) {
        return std::nullopt;
    }
    return name;
}

// The uids of one directory source, newest first; ties are all acceptable.
struct Newest {
    // Starts below every time this fuzzer uses (500 and up), so the first offer always wins.
    qint64 at = -1;
    QSet<QString> uids;

    // A strictly newer time replaces the set and an equal time joins it. For example, offers (a,
    // 1001), (b, 1003), (c, 1003) leave at = 1003 and uids = {b, c}.
    void offer(const QString &uid, qint64 time)
    {
        if (time > at) {
            at = time;
            uids = {uid};
        } else if (time == at) {
            uids.insert(uid);
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QRegularExpression uuidAnywhere(uuid);
    static const QRegularExpression partition(QStringLiteral("^wb-webview-(%1)(?:-|$)").arg(uuid));

    FuzzedDataProvider input(data, size);
    Tree &t = tree();
    const WorkBuddyPaths &paths = t.paths;
    // Clears whatever the previous input built in the shared tree.
    QDir(paths.root()).removeRecursively();

    // Expected answer per source, in priority order.
    std::optional<QString> fromSnapshot;
    Newest partitions;
    std::optional<QString> fromSettings;
    Newest storage;
    Newest connectors;

    // The expected value is the whole primary.uid string lowercased, not only the UUID found
    // inside it. The file is written even when its content does not decode.
    if (input.ConsumeBool()) {
        const QByteArray content = QByteArray::fromStdString(input.ConsumeRandomLengthString(400));
        writeFile(paths.accountSnapshotFile(), content, 1000);
        if (const auto document = JsonX::tryDecode(content)) {
            const auto uid = JsonX::strPath(*document, QStringLiteral("primary.uid"));
            if (uid && uuidAnywhere.match(*uid).hasMatch()) {
                fromSnapshot = uid->toLower();
            }
        }
    }
    if (input.ConsumeBool()) {
        const QByteArray content = QByteArray::fromStdString(input.ConsumeRandomLengthString(400));
        writeFile(paths.settingsFile(), content, 1000);
        if (const auto document = JsonX::tryDecode(content)) {
            // Only a string value counts here; numbers and other types give no expected uid from
            // settings.
            const Json *value = JsonX::path(*document, QStringLiteral("claw.legacyOwnerUid"));
            if (value != nullptr && value->is_string() && uuidAnywhere.match(JsonX::str(value)).hasMatch()) {
                fromSettings = JsonX::str(value).toLower();
            }
        }
    }
    const int entries = input.ConsumeIntegralInRange(0, 6);
    // Stops early once the input is used up, so short inputs make fewer entries.
    for (int i = 0; i < entries && input.remaining_bytes() > 0; ++i) {
        const int where = input.ConsumeIntegralInRange(0, 2);
        const int kind = input.ConsumeIntegralInRange(0, 2); // file, directory, link to a directory
        // Times fall between 1000 and 1003, so ties are frequent and the link target's 500 is
        // always older than any entry.
        const qint64 seconds = 1000 + input.ConsumeIntegralInRange(0, 3);
        const auto name = entryName(input);
        if (!name) {
            continue;
        }
        const QString directory = where == 0   ? paths.partitionsDir()
                                  : where == 1 ? paths.storageDir()
                                               : paths.connectorsDir();
        const QString path = Fs::join({directory, *name});
        if (Fs::kindOf(path, false) != Fs::EntryKind::none) {
            continue; // a repeated name
        }
        Fs::createDirectories(directory);
        if (kind == 0) {
            writeFile(path, QByteArray(), seconds);
        } else if (kind == 1) {
            Fs::createDirectories(path);
            setModified(path, seconds);
        } else {
            // Every link points at the same target directory, stamped 500.
            const QString target = t.home.filePath(QStringLiteral("link-target"));
            Fs::createDirectories(target);
            setModified(target, 500);
            QFile::link(target, path);
            setModified(path, seconds);
        }
        if (where == 0) {
            // Only real directories name partitions; a link does not count.
            if (const auto match = partition.match(*name); kind == 1 && match.hasMatch()) {
                partitions.offer(match.captured(1).toLower(), seconds);
            }
        } else if (const auto match = uuidAnywhere.match(*name); match.hasMatch()) {
            // A link counts with its target's time.
            (where == 1 ? storage : connectors).offer(match.captured(0).toLower(), kind == 2 ? 500 : seconds);
        }
    }

    std::optional<QString> resolved;
    try {
        // Resolution must not throw. Any exception stops the run and shows its message.
        resolved = runTask(t.resolver.currentUid());
    } catch (const std::exception &error) {
        FUZZ_CHECK(false, error.what());
    }
    // The expected set comes from the first source that yields anything, taken in priority order.
    // Connectors come last and may be empty, in which case the resolver must report none.
    QSet<QString> acceptable;
    if (fromSnapshot) {
        acceptable = {*fromSnapshot};
    } else if (!partitions.uids.isEmpty()) {
        acceptable = partitions.uids;
    } else if (fromSettings) {
        acceptable = {*fromSettings};
    } else if (!storage.uids.isEmpty()) {
        acceptable = storage.uids;
    } else {
        acceptable = connectors.uids;
    }
    const std::string answer = resolved ? resolved->toStdString() : "none";
    if (acceptable.isEmpty()) {
        FUZZ_CHECK(!resolved, answer);
    } else {
        FUZZ_CHECK(resolved && acceptable.contains(*resolved), answer);
    }
    return 0;
}
