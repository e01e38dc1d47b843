// Change notices from inotify.
#include "core/platform/change_notifier.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// Beyond this many changed paths one "everything changed" is cheaper to keep.
constexpr qsizetype maxChangedPaths = 100'000;

constexpr quint32 fileEvents = IN_MODIFY | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF;
constexpr quint32 directoryEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR;

} // namespace

std::shared_ptr<ChangeNotifier> ChangeNotifier::create()
{
    // Watches are counted per user: leave most of them to the user's other programs.
    QFile limit(QStringLiteral("/proc/sys/fs/inotify/max_user_watches"));
    const qsizetype maxWatches = limit.open(QIODevice::ReadOnly) ? limit.readAll().trimmed().toLongLong() / 4 : 0;
    if (maxWatches <= 0) {
        return nullptr;
    }
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    return std::shared_ptr<ChangeNotifier>(new ChangeNotifier(fd, maxWatches));
}

bool ChangeNotifier::reliableFor(const QByteArray &path)
{
    // File systems whose changes all pass through this kernel: no remote writers.
    constexpr unsigned long ext = 0xEF53;
    constexpr unsigned long xfs = 0x58465342;
    constexpr unsigned long btrfs = 0x9123683E;
    constexpr unsigned long tmpfs = 0x01021994;
    constexpr unsigned long f2fs = 0xF2F52010;
    struct statfs info {};
    if (::statfs(path.constData(), &info) != 0) {
        return false;
    }
    const auto type = static_cast<unsigned long>(info.f_type);
    return type == ext || type == xfs || type == btrfs || type == tmpfs || type == f2fs;
}

bool ChangeNotifier::watch(const QByteArray &path, bool directory)
{
    const std::lock_guard lock(m_mutex);
    const int wd = ::inotify_add_watch(m_fd.get(), path.constData(), directory ? directoryEvents : fileEvents);
    if (wd < 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            m_broken = true;
        }
        return false;
    }
    if (!withinBudget(wd)) {
        ::inotify_rm_watch(m_fd.get(), wd);
        m_broken = true;
        return false;
    }
    Watch &entry = m_watches[wd];
    entry.directory = directory;
    if (!entry.paths.contains(path)) {
        entry.paths.append(path);
    }
    return true;
}

quint64 ChangeNotifier::poll()
{
    alignas(struct inotify_event) char buffer[64 * 1024];
    const std::lock_guard lock(m_mutex);
    const quint64 mark = ++m_mark;
    for (;;) {
        const ssize_t length = ::read(m_fd.get(), buffer, sizeof buffer);
        if (length < 0 && errno == EINTR) {
            continue;
        }
        if (length <= 0) {
            if (length < 0 && errno != EAGAIN) {
                m_broken = true;
            }
            break;
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto *event = reinterpret_cast<const struct inotify_event *>(buffer + offset);
            handle(event->wd, event->mask, event->len > 0 ? event->name : nullptr, mark);
            offset += ssize_t(sizeof(struct inotify_event) + event->len);
        }
    }
    if (m_changedPaths.size() > maxChangedPaths) {
        everythingChanged();
    }
    return mark;
}

void ChangeNotifier::handle(int wd, quint32 mask, const char *name, quint64 mark)
{
    m_lastChange = mark;
    const auto found = m_watches.constFind(wd);
    if ((mask & (IN_Q_OVERFLOW | IN_UNMOUNT)) != 0 || found == m_watches.cend()) {
        m_everythingChange = mark; // lost events, or an event nobody can place
        return;
    }
    const Watch watch = *found;
    if ((mask & IN_IGNORED) != 0) {
        m_watches.remove(wd); // the watch is gone; its number may be given out again
    }
    if (!watch.directory) {
        for (const QByteArray &path : watch.paths) {
            m_changedPaths.insert(path, mark);
        }
        return;
    }
    if (name == nullptr) {
        // The folder itself: moved or removed takes every path below it along.
        if ((mask & (IN_MOVE_SELF | IN_DELETE_SELF | IN_IGNORED)) != 0) {
            m_everythingChange = mark;
        } else {
            m_entriesChange = mark;
        }
        return;
    }
    const bool isDirectory = (mask & IN_ISDIR) != 0;
    if (isDirectory && (mask & IN_MOVED_FROM) != 0) {
        m_everythingChange = mark; // a subfolder moved away with everything in it
        return;
    }
    if ((mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) != 0 || isDirectory) {
        m_entriesChange = mark;
    }
    for (const QByteArray &path : watch.paths) {
        QByteArray child = path;
        child += '/';
        child += name;
        m_changedPaths.insert(child, mark);
    }
}
