#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <functional>
#include <optional>

// Thin POSIX file operations that report failures as FileSystemError with the OS error,
// so every caller gets the same user-visible text for the same fault.
namespace Fs {

enum class EntryKind { none, file, directory, link, other };

// Hands content to a writer piece by piece, for content too large to build whole first.
using ByteSink = std::function<void(QByteArrayView)>;
using ContentProducer = std::function<void(const ByteSink &)>;

// The kind of entry at path; with followLinks a link reports its target's kind.
EntryKind kindOf(const QString &path, bool followLinks = true);
bool exists(const QString &path);
bool isFile(const QString &path);
bool isDirectory(const QString &path);

// Modification time in milliseconds since the epoch (rounded toward negative infinity).
std::optional<qint64> modifiedMs(const QString &path, bool followLinks = true);

QByteArray readAll(const QString &path);
// Creates or truncates path with the given mode and writes data, leaving it to the system
// when the data reaches the disk.
void write(const QString &path, const QByteArray &data, mode_t mode = 0600);
void write(const QString &path, const ContentProducer &produce, mode_t mode = 0600);
// Flushes a file's data to the disk (F_FULLFSYNC on macOS, fsync where that is refused).
void syncFile(const QString &path);
void rename(const QString &from, const QString &to);
// Removes a file or an empty directory; a missing entry is an error.
void remove(const QString &path);
// Removes path when it exists, recursively for a directory (links are not followed).
void removeIfExists(const QString &path);
void createDirectories(const QString &path);
// Makes a completed rename in directory survive a power loss.
void syncDirectory(const QString &directory);

// Joins path components with a single "/".
QString join(const QStringList &parts);

} // namespace Fs
