#include "core/utils/atomic_file.h"

#include "core/errors.h"
#include "core/utils/clock.h"
#include "core/utils/crash_point.h"
#include "core/utils/file_perm.h"
#include "core/utils/fs.h"

#include <QFileInfo>

namespace {

// Deletes the temporary file on every path out of writeAtomic.
class TemporaryFileGuard {
public:
    explicit TemporaryFileGuard(QString path) : m_path(std::move(path)) {}
    TemporaryFileGuard(const TemporaryFileGuard &) = delete;
    TemporaryFileGuard &operator=(const TemporaryFileGuard &) = delete;
    ~TemporaryFileGuard()
    {
        try {
            Fs::removeIfExists(m_path);
        } catch (...) {
        }
    }

private:
    QString m_path;
};

void renameWithBackup(const QString &temporary, const QString &target, const QString &backup)
{
    Fs::rename(target, backup);
    try {
        Fs::rename(temporary, target);
    } catch (const FileSystemError &) {
        if (Fs::kindOf(target, false) == Fs::EntryKind::none) {
            try {
                Fs::rename(backup, target);
            } catch (const FileSystemError &) {
                // The second rename's error is the one worth reporting.
            }
        }
        throw;
    }
    // Only a file or an empty directory goes; anything larger is kept rather than lost.
    try {
        Fs::remove(backup);
    } catch (const FileSystemError &) {
    }
}

} // namespace

void writeAtomic(const QString &target, const QByteArray &content, const AtomicWrite &how)
{
    writeAtomic(
        target, [&content](const Fs::ByteSink &sink) { sink(content); }, how);
}

void writeAtomic(const QString &target, const Fs::ContentProducer &produce, const AtomicWrite &how)
{
    const QString stamp = QString::number(Clock::nowMicros());
    const QString temporary = how.temporary.isEmpty() ? target + u'.' + stamp + QStringLiteral(".part") : how.temporary;
    const QString backup = target + u'.' + stamp + QStringLiteral(".backup");
    TemporaryFileGuard guard(temporary);

    Fs::write(temporary, produce, 0600);
    crashPoint("write-atomic.after-temp-write");
    Fs::syncFile(temporary);
    FilePerm::restrictFile(temporary);
    crashPoint("write-atomic.after-fsync");
    try {
        Fs::rename(temporary, target);
    } catch (const FileSystemError &) {
        if (!how.moveTargetAside || Fs::kindOf(target, false) == Fs::EntryKind::none) {
            throw;
        }
        renameWithBackup(temporary, target, backup);
    }
    crashPoint("write-atomic.after-rename");
    Fs::syncDirectory(QFileInfo(target).absolutePath());
}

void writeInPlace(const QString &path, const QByteArray &content)
{
    Fs::createDirectories(QFileInfo(path).path());
    Fs::write(path, content, 0600);
    Fs::syncFile(path);
    // An existing file keeps its mode when truncated.
    FilePerm::restrictFile(path);
}

QString setDamagedAside(const QString &path)
{
    const QString kept = path + u'.' + QString::number(Clock::nowMicros()) + QStringLiteral(".damaged");
    Fs::rename(path, kept);
    FilePerm::restrictFile(kept);
    return kept;
}
