#include "core/platform/change_notifier.h"

#include <algorithm>

ChangeNotifier::ChangeNotifier(int fd, qsizetype maxWatches) : m_fd(fd), m_maxWatches(maxWatches) {}

ChangeNotifier::~ChangeNotifier() = default;

bool ChangeNotifier::watchDirectory(const QByteArray &path)
{
    return watch(path, true);
}

bool ChangeNotifier::watchFile(const QByteArray &path)
{
    return watch(path, false);
}

void ChangeNotifier::markEverythingChanged()
{
    const std::lock_guard lock(m_mutex);
    everythingChanged();
}

void ChangeNotifier::everythingChanged()
{
    m_everythingChange = m_mark;
    m_lastChange = m_mark;
    m_changedPaths.clear();
}

bool ChangeNotifier::changedSince(const QByteArray &path, quint64 mark) const
{
    const std::lock_guard lock(m_mutex);
    if (m_everythingChange > mark) {
        return true;
    }
    if (m_lastChange <= mark) {
        return false;
    }
    return m_changedPaths.value(path, 0) > mark;
}

bool ChangeNotifier::entriesChangedSince(quint64 mark) const
{
    const std::lock_guard lock(m_mutex);
    return std::max(m_entriesChange, m_everythingChange) > mark;
}

bool ChangeNotifier::anythingChangedSince(quint64 mark) const
{
    const std::lock_guard lock(m_mutex);
    return m_lastChange > mark;
}

bool ChangeNotifier::withinBudget(int wd) const
{
    return m_watches.contains(wd) || m_watches.size() < m_maxWatches;
}
