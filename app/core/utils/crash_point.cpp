#include "core/utils/crash_point.h"

#include <atomic>

namespace {

std::atomic<CrashPoint::Handler> installedHandler{nullptr};

} // namespace

void CrashPoint::install(Handler handler)
{
    installedHandler.store(handler);
}

void crashPoint(const char *name)
{
    if (const CrashPoint::Handler handler = installedHandler.load()) {
        handler(name);
    }
}
