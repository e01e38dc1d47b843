#include "services/usage/usage_file_reading.h"

#include "core/platform/platform.h"
#include "core/utils/file_descriptor.h"

#include <simdjson.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace UsageBuild {

FileStatus statusOf(const struct stat &info)
{
    const struct timespec &time = Platform::modifiedTime(info);
    return FileStatus{qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec, qint64(info.st_size)};
}

std::optional<FileStatus> statusOf(const QByteArray &path)
{
    struct stat info {};
    if (::stat(path.constData(), &info) != 0) {
        return std::nullopt;
    }
    return statusOf(info);
}

std::optional<FileStamp> readPadded(const QByteArray &path, std::vector<char> &buffer, size_t &size)
{
    const FileDescriptor file(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    size = 0;
    size_t capacity = size_t(std::max<off_t>(info.st_size, 0)) + 1;
    for (;;) {
        if (buffer.size() < capacity + simdjson::SIMDJSON_PADDING) {
            buffer.resize(capacity + simdjson::SIMDJSON_PADDING);
        }
        const ssize_t count = ::read(file.get(), buffer.data() + size, capacity - size);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (count == 0) {
            break;
        }
        size += size_t(count);
        if (size == capacity) {
            capacity *= 2; // the file grew while it was read
        }
    }
    std::fill_n(buffer.data() + size, simdjson::SIMDJSON_PADDING, '\0');
    return FileStamp::of(info);
}

std::vector<char> &threadBuffer()
{
    thread_local std::vector<char> buffer;
    return buffer;
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

DirEntryKind kindOf(const QByteArray &path, const dirent &entry)
{
    switch (entry.d_type) {
    case DT_DIR:
        return DirEntryKind::directory;
    case DT_REG:
        return DirEntryKind::regularFile;
    case DT_UNKNOWN: {
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0) {
            return DirEntryKind::other;
        }
        return S_ISDIR(info.st_mode)   ? DirEntryKind::directory
               : S_ISREG(info.st_mode) ? DirEntryKind::regularFile
                                       : DirEntryKind::other;
    }
    default:
        return DirEntryKind::other;
    }
}

} // namespace UsageBuild
