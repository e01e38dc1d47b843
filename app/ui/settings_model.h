#pragma once

#include "ui/app_startup.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

class SettingsStore;

// The settings section: the low-credits warning and its threshold, saved as they change.
class SettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppStartup *startup READ startup WRITE setStartup NOTIFY startupChanged)
    Q_PROPERTY(bool available READ available NOTIFY settingsChanged)
    Q_PROPERTY(bool lowCreditsWarning READ lowCreditsWarning WRITE setLowCreditsWarning NOTIFY settingsChanged)
    Q_PROPERTY(int lowCreditsThreshold READ lowCreditsThreshold WRITE setLowCreditsThreshold NOTIFY settingsChanged)
    Q_PROPERTY(int maximumThreshold READ maximumThreshold CONSTANT)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    using QObject::QObject;

    [[nodiscard]] AppStartup *startup() const { return m_startup; }
    void setStartup(AppStartup *startup);

    [[nodiscard]] bool available() const { return m_store != nullptr; }
    [[nodiscard]] bool lowCreditsWarning() const;
    void setLowCreditsWarning(bool on);
    [[nodiscard]] int lowCreditsThreshold() const;
    void setLowCreditsThreshold(int threshold);
    static constexpr int maximumThreshold() { return 1'000'000; }
    [[nodiscard]] QString errorText() const { return m_errorText; }

Q_SIGNALS:
    void startupChanged();
    void settingsChanged();
    void errorTextChanged();

private:
    void attach();
    // What the controls show: the change being saved, else what is in effect.
    [[nodiscard]] AppSettings shown() const;
    void change(AppSettings settings);
    QCoro::Task<void> save(AppSettings settings);
    void setErrorText(const QString &text);

    QPointer<AppStartup> m_startup;
    QPointer<SettingsStore> m_store;
    // Shown at once, so that quick steps of a spin box build on each other while saving.
    std::optional<AppSettings> m_changing;
    QString m_errorText;
};
