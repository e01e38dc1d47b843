#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariant>

#include <optional>

// "version" and "build" of a version-channel answer, both trimmed and non-empty, or none.
struct AppVersion {
    QString version;
    QString build;

    static std::optional<AppVersion> fromReply(const QVariant &reply);
};

// The sidebar's version label: hidden until the host reports both texts; the third tap
// adds the build number for the rest of the run.
class AppVersionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool known READ known NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY changed)
    Q_PROPERTY(int tapCount READ tapCount NOTIFY changed)

public:
    static inline const QString channelName = QStringLiteral("tavrolin/app_info");

    using QObject::QObject;

    [[nodiscard]] bool known() const { return m_version.has_value(); }
    [[nodiscard]] QString text() const;
    [[nodiscard]] QString accessibleName() const;
    [[nodiscard]] int tapCount() const { return m_tapCount; }

    // Asks the host's version channel through this object's engine; failures keep it hidden.
    Q_INVOKABLE void load();
    Q_INVOKABLE void tap();

Q_SIGNALS:
    void changed();

private:
    std::optional<AppVersion> m_version;
    int m_tapCount = 0;
    bool m_showBuild = false;
};
