#include "app_info_channel.h"

#include <CoreFoundation/CoreFoundation.h>

namespace {

QString infoText(CFStringRef key)
{
    CFBundleRef bundle = CFBundleGetMainBundle();
    if (bundle == nullptr) {
        return {};
    }
    CFTypeRef value = CFBundleGetValueForInfoDictionaryKey(bundle, key);
    if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID()) {
        return {};
    }
    return QString::fromCFString(static_cast<CFStringRef>(value));
}

} // namespace

VersionInfo bundleVersionInfo()
{
    return {infoText(CFSTR("CFBundleShortVersionString")), infoText(CFSTR("CFBundleVersion"))};
}
