#include "app_info_channel.h"

#include "core/platform/method_channel.h"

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
