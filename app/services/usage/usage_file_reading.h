#pragma once

#include "core/utils/file_stamp.h"

#include <QByteArray>

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// File access of the usage build in plain POSIX calls: one build stats, lists and reads
// thousands of files, so it stays clear of Qt's heavier file classes.
namespace UsageBuild {

struct FileStatus {
    qint64 modifiedNs = 0;
    qint64 size = 0;
};

FileStatus statusOf(const struct stat &info);
// Status of the file at path, following links; none when there is nothing to read there.
std::optional<FileStatus> statusOf(const QByteArray &path);

// Reads a whole file into buffer, followed by the padding simdjson reads past the end.
// Returns the status the content belongs to, or none on any failure.
std::optional<FileStamp> readPadded(const QByteArray &path, std::vector<char> &buffer, size_t &size);
// The read buffer of the calling thread, kept between files.
std::vector<char> &threadBuffer();

bool endsWith(std::string_view text, std::string_view suffix);

enum class DirEntryKind { directory, regularFile, other };

// The entry's kind without following links.
DirEntryKind kindOf(const QByteArray &path, const dirent &entry);

struct DirCloser {
    void operator()(DIR *dir) const { closedir(dir); }
};

// Lists directory (not following links) and calls onEntry(path, name, kind) for each entry;
// onEntry returns false to stop. False when the directory cannot be listed or a callback stopped.
// stamp, when given, receives the directory's stamp from before the listing.
template <typename OnEntry>
bool listDirectory(const QByteArray &directory, OnEntry onEntry, FileStamp *stamp = nullptr)
{
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(directory.constData()));
    if (!dir) {
        return false;
    }
    if (stamp != nullptr) {
        struct stat info {};
        if (::fstat(::dirfd(dir.get()), &info) != 0) {
            return false;
        }
        *stamp = FileStamp::of(info);
    }
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir.get());
        if (entry == nullptr) {
            return errno == 0;
        }
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        QByteArray path = directory;
        path += '/';
        path.append(name.data(), qsizetype(name.size()));
        if (!onEntry(path, name, kindOf(path, *entry))) {
            return false;
        }
    }
}

} // namespace UsageBuild
