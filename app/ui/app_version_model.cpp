#include "ui/app_version_model.h"

#include "core/platform/method_channel.h"

std::optional<AppVersion> AppVersion::fromReply(const QVariant &reply)
{
    if (reply.typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    const QVariantMap map = reply.toMap();
    const auto text = [&map](const QString &key) -> std::optional<QString> {
        const QVariant value = map.value(key);
        if (!value.isValid() || value.isNull()) {
            return QString();
        }
        if (value.typeId() != QMetaType::QString) {
            return std::nullopt;
        }
        return value.toString().trimmed();
    };
    const auto version = text(QStringLiteral("version"));
    const auto build = text(QStringLiteral("build"));
    if (!version || !build || version->isEmpty() || build->isEmpty()) {
        return std::nullopt;
    }
    return AppVersion{*version, *build};
}

QString AppVersionModel::text() const
{
    if (!m_version) {
        return {};
    }
    QString result = QStringLiteral("v") + m_version->version;
    if (m_showBuild) {
        result += QStringLiteral(" (%1)").arg(m_version->build);
    }
    return result;
}

QString AppVersionModel::accessibleName() const
{
    return m_version ? QStringLiteral("Tavrolin 版本 ") + m_version->version : QString();
}

void AppVersionModel::load()
{
    const QQmlEngine *engine = qmlEngine(this);
    if (engine == nullptr || m_version) {
        return;
    }
    const MethodChannel::Reply reply = MethodChannel::invoke(*engine, channelName, QStringLiteral("getVersion"));
    if (reply.kind != MethodChannel::Reply::Kind::success) {
        return;
    }
    m_version = AppVersion::fromReply(reply.result);
    if (m_version) {
        Q_EMIT changed();
    }
}

void AppVersionModel::tap()
{
    if (!m_version || m_showBuild) {
        return;
    }
    ++m_tapCount;
    m_showBuild = m_tapCount >= 3;
    Q_EMIT changed();
}
