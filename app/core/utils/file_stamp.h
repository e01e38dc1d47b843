#pragma once

#include <QByteArray>
#include <QtGlobal>

struct stat;

// What stat tells about one file system entry, enough to notice that it changed: identity
// (device, inode), size and both change times in nanoseconds. A missing entry has a stamp too.
struct FileStamp {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0; // status change time: set by every write, rename and utimes call

    // Follows links; a failing stat gives the missing stamp.
    static FileStamp of(const QByteArray &path);
    static FileStamp of(const struct stat &info);

    // Whether a later change is sure to show in the stamp: file times come from a coarse
    // clock, so a write within the same tick as the stamp was taken may leave them as they
    // are. takenAtNs is the wall-clock time at which the stamp was taken.
    [[nodiscard]] bool settledAt(qint64 takenAtNs) const;

    bool operator==(const FileStamp &) const = default;
};

// The wall clock in nanoseconds, the time base of file times.
qint64 wallClockNs();
