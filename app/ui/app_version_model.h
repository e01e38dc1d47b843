#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

// The sidebar's version label: hidden unless the host gave both texts; the third tap adds
// the build number for the rest of the run.
class AppVersionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString version READ version WRITE setVersion NOTIFY changed)
    Q_PROPERTY(QString build READ build WRITE setBuild NOTIFY changed)
    Q_PROPERTY(bool known READ known NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY changed)
    Q_PROPERTY(int tapCount READ tapCount NOTIFY changed)

public:
    using QObject::QObject;

    [[nodiscard]] QString version() const { return m_version; }
    // Kept trimmed: a text of spaces is no version.
    void setVersion(const QString &version);
    [[nodiscard]] QString build() const { return m_build; }
    void setBuild(const QString &build);

    [[nodiscard]] bool known() const { return !m_version.isEmpty() && !m_build.isEmpty(); }
    [[nodiscard]] QString text() const;
    [[nodiscard]] QString accessibleName() const;
    [[nodiscard]] int tapCount() const { return m_tapCount; }

    Q_INVOKABLE void tap();

Q_SIGNALS:
    void changed();

private:
    QString m_version;
    QString m_build;
    int m_tapCount = 0;
    bool m_showBuild = false;
};
