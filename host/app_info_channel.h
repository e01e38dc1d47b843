#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// The two version texts the host reports; each is empty when unknown.
struct VersionInfo {
    QString version;
    QString build;
};

// On macOS the main bundle's CFBundleShortVersionString and CFBundleVersion; elsewhere the
// compiled-in project version and build number.
VersionInfo bundleVersionInfo();

// Handler of the "tavrolin/app_info" channel: "getVersion" answers the two texts, every
// other method (names are case-sensitive) gets the not-implemented answer.
class AppInfoChannel : public QObject {
    Q_OBJECT

public:
    static inline const QString name = QStringLiteral("tavrolin/app_info");

    explicit AppInfoChannel(VersionInfo info, QObject *parent = nullptr);

    Q_INVOKABLE QVariantMap handleCall(const QString &method, const QVariant &arguments) const;

private:
    VersionInfo m_info;
};
