#include "core/utils/fs.h"

#include "core/platform/platform.h"
#include "core/errors.h"
#include "core/utils/file_descriptor.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

[[noreturn]] void fail(const QString &message, const QString &path, int errorNumber)
{
    throw FileSystemError(message, path, OsError::fromErrno(errorNumber));
}

// The caller owns the returned descriptor.
int createForWriting(const QString &path, mode_t mode)
{
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        fail(QStringLiteral("Cannot open file"), path, errno);
    }
    return fd;
}

void writeAll(int fd, QByteArrayView data, const QString &path)
{
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t count = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(QStringLiteral("Cannot write file"), path, errno);
        }
        written += count;
    }
}

void closeChecked(FileDescriptor &fd, const QString &path)
{
    if (::close(fd.release()) != 0) {
        fail(QStringLiteral("Cannot close file"), path, errno);
    }
}

} // namespace

namespace Fs {

EntryKind kindOf(const QString &path, bool followLinks)
{
    struct stat info {};
    const QByteArray name = native(path);
    const int rc = followLinks ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info);
    if (rc != 0) {
        return EntryKind::none;
    }
    if (S_ISREG(info.st_mode)) {
        return EntryKind::file;
    }
    if (S_ISDIR(info.st_mode)) {
        return EntryKind::directory;
    }
    if (S_ISLNK(info.st_mode)) {
        return EntryKind::link;
    }
    return EntryKind::other;
}

bool exists(const QString &path)
{
    return kindOf(path) != EntryKind::none;
}

bool isFile(const QString &path)
{
    return kindOf(path) == EntryKind::file;
}

bool isDirectory(const QString &path)
{
    return kindOf(path) == EntryKind::directory;
}

std::optional<qint64> modifiedMs(const QString &path, bool followLinks)
{
    struct stat info {};
    const QByteArray name = native(path);
    if ((followLinks ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info)) != 0) {
        return std::nullopt;
    }
    const struct timespec &time = Platform::modifiedTime(info);
    const qint64 micros = qint64(time.tv_sec) * 1'000'000 + time.tv_nsec / 1000;
    return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
}

QByteArray readAll(const QString &path)
{
    FileDescriptor fd(::open(native(path).constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        fail(QStringLiteral("Cannot open file"), path, errno);
    }
    // Read straight into one buffer of the file's size: vault files reach gigabytes, and
    // growing a buffer piece by piece would hold two copies at each step.
    struct stat info {};
    const qsizetype expected = ::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) ? qsizetype(info.st_size) : 0;
    QByteArray content(std::max<qsizetype>(expected, 65536), Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == content.size()) {
            content.resize(content.size() * 2);
        }
        const ssize_t count = ::read(fd.get(), content.data() + filled, size_t(content.size() - filled));
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(QStringLiteral("Cannot read file"), path, errno);
        }
        if (count == 0) {
            break;
        }
        filled += count;
    }
    content.truncate(filled);
    return content;
}

void write(const QString &path, const QByteArray &data, mode_t mode)
{
    FileDescriptor fd(createForWriting(path, mode));
    writeAll(fd.get(), data, path);
    closeChecked(fd, path);
}

void write(const QString &path, const ContentProducer &produce, mode_t mode)
{
    FileDescriptor fd(createForWriting(path, mode));
    produce([&fd, &path](QByteArrayView piece) { writeAll(fd.get(), piece, path); });
    closeChecked(fd, path);
}

void syncFile(const QString &path)
{
    // fsync flushes the file, not the descriptor, so a fresh one serves.
    FileDescriptor fd(::open(native(path).constData(), O_WRONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        fail(QStringLiteral("Cannot open file"), path, errno);
    }
    if (Platform::syncToDisk(fd.get()) != 0) {
        fail(QStringLiteral("Cannot flush file"), path, errno);
    }
}

void rename(const QString &from, const QString &to)
{
    if (::rename(native(from).constData(), native(to).constData()) != 0) {
        fail(QStringLiteral("Cannot rename file to '%1'").arg(to), from, errno);
    }
}

void remove(const QString &path)
{
    if (::remove(native(path).constData()) != 0) {
        fail(QStringLiteral("Deletion failed"), path, errno);
    }
}

void removeIfExists(const QString &path)
{
    if (kindOf(path, false) == EntryKind::none) {
        return;
    }
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(native(path).toStdString()), error);
    if (error) {
        fail(QStringLiteral("Deletion failed"), path, error.value());
    }
}

void createDirectories(const QString &path)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(native(path).toStdString()), error);
    if (error) {
        fail(QStringLiteral("Creation failed"), path, error.value());
    }
}

void syncDirectory(const QString &directory)
{
    FileDescriptor fd(::open(native(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) {
        Platform::syncToDisk(fd.get());
    }
}

QString join(const QStringList &parts)
{
    QString result;
    for (const QString &part : parts) {
        if (part.isEmpty()) {
            continue;
        }
        if (result.isEmpty()) {
            result = part;
        } else if (result.endsWith(u'/')) {
            result += part.startsWith(u'/') ? part.mid(1) : part;
        } else {
            result += part.startsWith(u'/') ? part : u'/' + part;
        }
    }
    return result;
}

} // namespace Fs
