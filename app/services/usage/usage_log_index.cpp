/*
 * Maps every "*.jsonl" base name below the projects folder to its path, together with what later
 * shows whether that map is still current. currentLogIndex returns the previous snapshot while its
 * folder stamps are unchanged, and otherwise calls walkProjects. walkProjects handles a missing
 * projects folder, runs LogWalk from the root, and sets watchedSince to the mark only when every
 * folder was watched, lies on the root's device and was listed. LogWalk gives each folder a slot
 * in folders before listing it and fills in that folder's stamp afterwards.
 */
#include "services/usage/usage_log_index.h"

#include "core/utils/off_thread.h"
#include "services/usage/usage_file_reading.h"

#include <sys/stat.h>

namespace UsageBuild {

namespace {

struct LogWalk {
    LogIndexSnapshot &snapshot;
    ChangeNotifier *notifier; // none: not watched
    quint64 device = 0;       // of the projects folder
    bool watched = true;

    // The walk does not follow links and stops at the first folder it cannot list.
    bool walk(const QByteArray &directory)
    {
        // The watch goes on before the listing, so a change made while the folder is being listed
        // still shows in the notifier.
        if (notifier != nullptr && !notifier->watchDirectory(directory)) {
            watched = false;
        }
        // The slot is taken before recursing, so a folder always comes before its subfolders and
        // the projects folder is entry 0.
        const size_t slot = snapshot.folders.size();
        snapshot.folders.emplace_back(directory, FileStamp{});
        FileStamp stamp;
        const bool listed = listDirectory(
            directory,
            [this](const QByteArray &path, std::string_view name, DirEntryKind kind) {
                if (kind == DirEntryKind::directory) {
                    return walk(path);
                }
                if (kind == DirEntryKind::regularFile && endsWith(name, ".jsonl")) {
                    // try_emplace keeps the first path found for a name; a file of the same name
                    // found later in the walk is ignored.
                    snapshot.index.try_emplace(std::string(name), path);
                }
                return true;
            },
            &stamp);
        // Another device may be remote or mounted in: its changes may not reach the watches.
        if (stamp.device != device) {
            watched = false;
        }
        snapshot.folders[slot].second = stamp;
        return listed;
    }
};

std::shared_ptr<const LogIndexSnapshot> walkProjects(QByteArray projectsDir, std::shared_ptr<ChangeNotifier> notifier,
                                                     std::optional<quint64> mark, qint64 takenAt)
{
    auto snapshot = makeSharedFreedOffThread<LogIndexSnapshot>();
    const FileStamp root = FileStamp::of(projectsDir);
    struct stat info {};
    if (::stat(projectsDir.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        // No projects folder: current as long as nothing appears at its path, which the
        // projects folder's stamp tells in every build.
        snapshot->folders.emplace_back(projectsDir, root);
        snapshot->complete = true;
        snapshot->settled = true;
        if (notifier && mark) {
            snapshot->watchedSince = mark;
        }
        return snapshot;
    }
    const bool watch = notifier && mark && ChangeNotifier::reliableFor(projectsDir);
    // Without watching, the walker gets no notifier and sets no watches; the root's device is what
    // each folder's stamp is compared against.
    LogWalk walk{*snapshot, watch ? notifier.get() : nullptr, root.device};
    snapshot->complete = walk.walk(projectsDir);
    snapshot->settled = std::all_of(snapshot->folders.begin(), snapshot->folders.end(),
                                    [takenAt](const auto &folder) { return folder.second.settledAt(takenAt); });
    if (watch && walk.watched && snapshot->complete) {
        snapshot->watchedSince = mark;
    }
    return snapshot;
}

} // namespace

std::shared_ptr<const LogIndexSnapshot> currentLogIndex(QByteArray projectsDir,
                                                        std::shared_ptr<const LogIndexSnapshot> last,
                                                        std::shared_ptr<ChangeNotifier> notifier,
                                                        std::optional<quint64> mark, qint64 takenAt)
{
    // When there is a mark, a new walk is always made here, because the caller proves a snapshot
    // current through watchedSince rather than through stamps.
    if (last && !mark && last->stampsUnchanged()) {
        return last;
    }
    return walkProjects(std::move(projectsDir), std::move(notifier), mark, takenAt);
}

} // namespace UsageBuild
