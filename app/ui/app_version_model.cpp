#include "ui/app_version_model.h"

void AppVersionModel::setVersion(const QString &version)
{
    if (version.trimmed() != m_version) {
        m_version = version.trimmed();
        Q_EMIT changed();
    }
}

void AppVersionModel::setBuild(const QString &build)
{
    if (build.trimmed() != m_build) {
        m_build = build.trimmed();
        Q_EMIT changed();
    }
}

QString AppVersionModel::text() const
{
    if (!known()) {
        return {};
    }
    QString result = QStringLiteral("v") + m_version;
    if (m_showBuild) {
        result += QStringLiteral(" (%1)").arg(m_build);
    }
    return result;
}

QString AppVersionModel::accessibleName() const
{
    return known() ? tr("Tavrolin 版本 %1").arg(m_version) : QString();
}

void AppVersionModel::tap()
{
    if (!known() || m_showBuild) {
        return;
    }
    ++m_tapCount;
    m_showBuild = m_tapCount >= 3;
    Q_EMIT changed();
}
