#pragma once

#include "core/platform/change_notifier.h"
#include "core/utils/file_stamp.h"

#include <QByteArray>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// Where the session logs are: the walk of WorkBuddy's projects folder.
namespace UsageBuild {

using LogIndex = std::unordered_map<std::string, QByteArray>;

// Every regular "*.jsonl" file below the projects folder by base name, the first in walk
// order winning, and what proves it current later: the folders' stamps from before their
// listing, or the notifier's watches set before the listing.
struct LogIndexSnapshot {
    LogIndex index;
    std::vector<std::pair<QByteArray, FileStamp>> folders; // the projects folder first
    bool complete = false;                                 // every folder was listed
    bool settled = false;
    std::optional<quint64> watchedSince; // every folder watched, after this mark

    // Current when no folder's stamp changed (entries added, removed or renamed change it).
    [[nodiscard]] bool stampsUnchanged() const
    {
        if (!complete || !settled || folders.empty()) {
            return false;
        }
        return std::all_of(folders.begin(), folders.end(),
                           [](const auto &folder) { return FileStamp::of(folder.first) == folder.second; });
    }
};

// The last walk while the folders' stamps show it current (without watches), else a new walk.
std::shared_ptr<const LogIndexSnapshot> currentLogIndex(QByteArray projectsDir,
                                                        std::shared_ptr<const LogIndexSnapshot> last,
                                                        std::shared_ptr<ChangeNotifier> notifier,
                                                        std::optional<quint64> mark, qint64 takenAt);

} // namespace UsageBuild
