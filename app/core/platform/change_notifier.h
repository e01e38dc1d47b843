#pragma once

#include "core/utils/file_descriptor.h"

#include <QByteArray>
#include <QHash>
#include <QtGlobal>

#include <atomic>
#include <memory>
#include <mutex>

// Tells which watched files and folders may have changed, so that a caller holding results
// derived from them can skip checking the rest. Linux: inotify (linux/change_notifier.cpp).
// macOS (macos/change_notifier.cpp): create() gives none and callers check every file.
//
// Time is counted in marks: poll() reads what happened so far and returns a new mark. A
// state read after the poll that returned mark M is current unless a change shows "since M".
class ChangeNotifier {
public:
    // None when the platform or the process offers no notifier.
    static std::shared_ptr<ChangeNotifier> create();

    ChangeNotifier(const ChangeNotifier &) = delete;
    ChangeNotifier &operator=(const ChangeNotifier &) = delete;
    ~ChangeNotifier();

    // Watch first, then read: a change after the call shows in a later poll. Thread-safe.
    // False when no watch was set; a failure other than a vanished path breaks the notifier,
    // and so does going beyond a quarter of the user's watch limit.
    bool watchDirectory(const QByteArray &path);
    bool watchFile(const QByteArray &path);
    // Whether changes to files below path reach the watches: local file systems only.
    [[nodiscard]] static bool reliableFor(const QByteArray &path);

    // Reads the pending events. Thread-safe, like everything below: a build checks the
    // files it holds on pool threads.
    quint64 poll();
    // From now on every path counts as changed since any earlier mark.
    void markEverythingChanged();

    // The file at path: content, status, replaced, moved or removed.
    [[nodiscard]] bool changedSince(const QByteArray &path, quint64 mark) const;
    // Entries added, removed or renamed in a watched folder (or worse).
    [[nodiscard]] bool entriesChangedSince(quint64 mark) const;
    [[nodiscard]] bool anythingChangedSince(quint64 mark) const;
    // A watch could not be set: nothing can be trusted any more.
    [[nodiscard]] bool isBroken() const { return m_broken.load(); }

private:
    ChangeNotifier(int fd, qsizetype maxWatches);
    bool watch(const QByteArray &path, bool directory);
    [[nodiscard]] bool withinBudget(int wd) const;
    // These two with m_mutex held.
    void handle(int wd, quint32 mask, const char *name, quint64 mark);
    void everythingChanged();

    struct Watch {
        bool directory = false;
        QList<QByteArray> paths; // a file reached by several names has one watch
    };

    FileDescriptor m_fd;
    qsizetype m_maxWatches;
    std::atomic<bool> m_broken{false};
    mutable std::mutex m_mutex; // guards everything below: pool threads watch and ask
    QHash<int, Watch> m_watches;
    QHash<QByteArray, quint64> m_changedPaths; // path -> mark of its last event
    quint64 m_mark = 0;
    quint64 m_lastChange = 0;
    quint64 m_entriesChange = 0;
    quint64 m_everythingChange = 0;
};
