// No change notices here yet: create() gives none and callers check every file themselves.
#include "core/platform/change_notifier.h"

std::shared_ptr<ChangeNotifier> ChangeNotifier::create()
{
    return nullptr;
}

bool ChangeNotifier::reliableFor(const QByteArray &)
{
    return false;
}

bool ChangeNotifier::watch(const QByteArray &, bool)
{
    return false;
}

quint64 ChangeNotifier::poll()
{
    const std::lock_guard lock(m_mutex);
    return ++m_mark;
}

void ChangeNotifier::handle(int, quint32, const char *, quint64) {}
