// Saving and putting back login states of 10 MB, 100 MB and 500 MB (or the sizes in MB
// given as arguments): capture + seal and open + restore, each beside a plain copy of the
// same files and AES-256-GCM alone over the same bytes, measured in one run. Memory is the
// rise of the process's peak resident size over what it held before each step.
#include "core/platform/macos_paths.h"
#include "core/utils/atomic_file.h"
#include "core/utils/fs.h"
#include "data/secure/account_store.h"
#include "data/secure/crypto_service.h"
#include "data/secure/file_secret_store.h"
#include "data/workbuddy/workbuddy_paths.h"
#include "login_state.h"
#include "run_task.h"
#include "services/switching/auth_snapshot_service.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

// Fixed account id used for the generated login state, for the save and load of the sealed
// account, and for the sealed file's name `<uid>.bin`.
const QString uid = QStringLiteral("11111111-1111-4111-8111-111111111111");
constexpr double mebibyte = 1024.0 * 1024.0;

// Returns the first number after `field` in /proc/self/status, in KiB. It returns 0 when the file
// cannot be opened or has no such line, so away from Linux every baseline reads as 0.
qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            // For "VmRSS:\t  204800 kB", cutting the field name leaves "\t  204800 kB", trimming
            // and splitting on spaces gives "204800", and that parses to 204800.
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return 0;
}

// Starts a new peak-resident-size window (Linux: writing 5 to clear_refs).
void resetPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    // The write has to report exactly one byte. Without the reset, VmHWM would still hold the peak
    // of an earlier step and hide smaller rises.
    if (!clearRefs.open(QIODevice::WriteOnly) || clearRefs.write("5") != 1) {
        throw std::runtime_error("cannot reset the peak resident size");
    }
}

// Result of one measured step: wall time, and how far the peak resident size rose above the step's
// starting point, in MiB.
struct Measured {
    double seconds = 0;
    double peakRiseMiB = 0;
};

Measured measure(const std::function<void()> &step)
{
    // The window is reset before the baseline is read, so VmHWM afterwards covers only this step.
    // For example, a VmRSS of 204800 KiB before and a VmHWM of 409600 KiB after give a 200 MiB
    // rise.
    resetPeak();
    const qint64 before = statusKiB("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    step();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    return {seconds, double(statusKiB("VmHWM:") - before) / 1024.0};
}

// Lists every regular file below `root`, hidden ones included and directories left out, sorted so
// that copies and counts go through the files in a stable order.
QStringList filesBelow(const QString &root)
{
    QStringList files;
    QDirIterator walk(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        files.append(walk.next());
    }
    files.sort();
    return files;
}

// What a switch would do without a vault: read every file and write it durably elsewhere.
void plainCopy(const QString &from, const QString &to)
{
    for (const QString &file : filesBelow(from)) {
        // Swaps the `from` prefix for `to`. For example, from "/t/s" and file "/t/s/a/b" give
        // "/a/b", then "<to>/a/b".
        const QString target = to + file.mid(from.size());
        Fs::createDirectories(QFileInfo(target).path());
        // Each file is read whole before it is written, so this step's peak rise includes the
        // largest single file.
        writeInPlace(target, Fs::readAll(file));
    }
}

// The last column divides the peak rise by the login state's measured size, so 1.00x means as much
// memory as the state itself.
void printRow(const char *step, const Measured &measured, double sizeMiB)
{
    std::printf("  %-16s %8.2f s  %9.0f MiB peak rise  (%.2fx the login state)\n", step, measured.seconds,
                measured.peakRiseMiB, measured.peakRiseMiB / sizeMiB);
}

void benchmarkSize(qint64 megabytes)
{
    QTemporaryDir home;
    const MacOSPaths paths(home.path());
    const WorkBuddyPaths workbuddy(paths.workbuddyRoot());
    const QString session = workbuddy.appSessionDir();
    // The requested size is in bytes, for example 10 MB becomes 10485760.
    writeRealisticLoginState(session, uid, LoginStateShape::ofTotal(megabytes * 1024 * 1024));
    Fs::remove(session + QStringLiteral("/Local Storage/leveldb/LOCK"));
    // The size is recounted from disk after the LOCK file is removed. Every ratio below uses this
    // figure, not the requested one.
    qint64 bytes = 0;
    for (const QString &file : filesBelow(session)) {
        bytes += QFileInfo(file).size();
    }
    const double sizeMiB = double(bytes) / mebibyte;

    FileSecretStore secrets(Fs::join({paths.appSupportDir(), QStringLiteral("secrets")}));
    CryptoService crypto(secrets);
    AccountStore store(paths, crypto);
    const AuthSnapshotService snapshots(workbuddy);
    // This runs before any measured step, so its cost falls outside all five of them.
    runTask(crypto.dek());

    const QString copy = home.filePath(QStringLiteral("copy"));
    // The copy is made first. Besides its timing, it is the reference the restored session is
    // compared with at the end.
    const Measured copied = measure([&] { plainCopy(session, copy); });
    const Measured cipher = measure([&] {
        // Integer division comes first. For 10485760 bytes, 10485760 / 3 = 3495253, and 3495253 *
        // 4 = 13981012 bytes of filler.
        QByteArray text(qsizetype(bytes / 3 * 4), 'x');
        const SealedText sealed = runTask(crypto.seal(std::move(text)));
        if (sealed.size() == 0) {
            throw std::runtime_error("nothing sealed");
        }
    });
    const Measured saved = measure([&] {
        AuthBundle bundle = runTask(snapshots.capture(uid));
        runTask(store.save(AccountProfile{uid, QStringLiteral("bench"), {}, {}, 1, {}, {}}, std::move(bundle)));
    });
    // Clearing the session lies outside every measurement, so the restore below writes into an
    // emptied session.
    runTask(snapshots.clearActiveSession());
    std::optional<AuthBundle> opened;
    // The opened bundle is kept in `opened` past the step, so its memory is still resident when
    // the peak is read.
    const Measured openedAlone = measure([&] { opened = runTask(store.loadBundle(uid)); });
    // Freed before the restore step, so the bundle does not raise that step's baseline.
    opened.reset();
    const Measured restored = measure([&] {
        std::optional<AuthBundle> bundle = runTask(store.loadBundle(uid));
        if (!bundle) {
            throw std::runtime_error("the sealed login state did not open");
        }
        runTask(snapshots.restore(std::move(*bundle)));
    });
    // Any difference between the restored session and the copy taken before capture aborts the run
    // through main's handler.
    if (readLoginState(session) != readLoginState(copy)) {
        throw std::runtime_error("the restored login state differs from the original");
    }

    // Files are counted again after the restore. The sealed file's size is read from the account
    // store's directory.
    std::printf("login state %.0f MiB (%lld files), sealed file %.0f MiB\n", sizeMiB,
                static_cast<long long>(filesBelow(session).size()),
                double(QFileInfo(Fs::join({store.accountsDir(), uid + QStringLiteral(".bin")})).size()) / mebibyte);
    printRow("plain copy", copied, sizeMiB);
    printRow("cipher alone", cipher, sizeMiB);
    printRow("capture + seal", saved, sizeMiB);
    printRow("open alone", openedAlone, sizeMiB);
    printRow("open + restore", restored, sizeMiB);
    // Cipher time is subtracted from each step and the rest is divided by the copy time. For
    // example, a save of 3 s, a cipher of 1 s and a copy of 1 s give 2.00x.
    std::printf("  overhead beyond copy + cipher: capture + seal %.2fx, open + restore %.2fx the plain copy\n",
                (saved.seconds - cipher.seconds) / copied.seconds,
                (restored.seconds - cipher.seconds) / copied.seconds);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Arguments replace the default sizes entirely. An argument that does not parse becomes 0
    // through toLongLong.
    QList<qint64> sizes{10, 100, 500};
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i) {
            sizes.append(QByteArray(argv[i]).toLongLong());
        }
    }
    // The first exception stops every remaining size and makes the program exit with 1.
    try {
        for (const qint64 megabytes : sizes) {
            benchmarkSize(megabytes);
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "login_state_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
