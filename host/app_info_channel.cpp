#include "app_info_channel.h"

#include "core/platform/method_channel.h"

#if defined(Q_OS_MACOS)
#include <CoreFoundation/CoreFoundation.h>
#endif

namespace {

#if defined(Q_OS_MACOS)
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
#endif

} // namespace

VersionInfo bundleVersionInfo()
{
#if defined(Q_OS_MACOS)
    return {infoText(CFSTR("CFBundleShortVersionString")), infoText(CFSTR("CFBundleVersion"))};
#else
    return {QStringLiteral(TAVROLIN_HOST_VERSION), QStringLiteral(TAVROLIN_HOST_BUILD_NUMBER)};
#endif
}

AppInfoChannel::AppInfoChannel(VersionInfo info, QObject *parent) : QObject(parent), m_info(std::move(info)) {}

QVariantMap AppInfoChannel::handleCall(const QString &method, const QVariant &) const
{
    if (method != QStringLiteral("getVersion")) {
        return MethodChannel::notImplementedReply();
    }
    return MethodChannel::successReply(QVariantMap{
        {QStringLiteral("version"), m_info.version},
        {QStringLiteral("build"), m_info.build},
    });
}
