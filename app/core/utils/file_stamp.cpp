#include "core/utils/file_stamp.h"

#include "core/platform/platform.h"

#include <sys/stat.h>

#include <ctime>

namespace {

// Generous against coarse file-system clocks (one or two seconds on some file systems).
constexpr qint64 settleMarginNs = 2'000'000'000LL;

qint64 nanoseconds(const struct timespec &time)
{
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

} // namespace

FileStamp FileStamp::of(const QByteArray &path)
{
    struct stat info {};
    if (::stat(path.constData(), &info) != 0) {
        return {};
    }
    return of(info);
}

FileStamp FileStamp::of(const struct stat &info)
{
    const struct timespec &modified = Platform::modifiedTime(info);
    const struct timespec &changed = Platform::changedTime(info);
    return FileStamp{true,
                     quint64(info.st_dev),
                     quint64(info.st_ino),
                     qint64(info.st_size),
                     nanoseconds(modified),
                     nanoseconds(changed)};
}

bool FileStamp::settledAt(qint64 takenAtNs) const
{
    return !exists || (modifiedNs < takenAtNs - settleMarginNs && changedNs < takenAtNs - settleMarginNs);
}

qint64 wallClockNs()
{
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}
