#include "platform/bundle_version.h"

#include <CoreFoundation/CoreFoundation.h>

namespace {

// Through Core Foundation's own calls rather than QString::fromCFString, which Qt declares only
// on Apple systems: the macOS personality build on Linux runs this file too.
QString fromCFString(CFStringRef text)
{
    const CFIndex length = CFStringGetLength(text);
    QString result(length, Qt::Uninitialized);
    CFStringGetCharacters(text, CFRangeMake(0, length), reinterpret_cast<UniChar *>(result.data()));
    return result;
}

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
    return fromCFString(static_cast<CFStringRef>(value));
}

} // namespace

VersionInfo bundleVersionInfo()
{
    return {infoText(CFSTR("CFBundleShortVersionString")), infoText(CFSTR("CFBundleVersion"))};
}
