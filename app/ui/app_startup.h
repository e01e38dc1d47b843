#pragma once

#include "facade/account_session.h"
#include "facade/app_services.h"
#include "facade/settings_store.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QWindow>

#include <qcoro/qcorotask.h>

#include <memory>

// The one-time construction of the services, which the host starts and hands to the screens:
// building, then failed or ready for good.
class AppStartup : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The host builds the services and hands them to the window")
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY statusChanged)

public:
    enum Status { Building, Failed, Ready };
    Q_ENUM(Status)

    // Starts building with options at once; it is never retried. The defaults are the shipped
    // wiring: only code linked into the program passes others (nothing reads them from the
    // environment, a file or the arguments), as a development host does.
    explicit AppStartup(AppServicesOptions options = {}, QObject *parent = nullptr);

    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] QString errorText() const { return m_errorText; }
    // The facade once ready; shared so that operations in flight keep it alive.
    [[nodiscard]] std::shared_ptr<AppServices> services() const { return m_services; }
    // The process's accounts and operation once ready: what the window, the menu bar and
    // forwarded command lines all act on.
    [[nodiscard]] AccountSession *session() const { return m_session.get(); }
    // The user's settings once ready, which the window changes and the menu bar follows.
    [[nodiscard]] SettingsStore *settings() const { return m_settings.get(); }

Q_SIGNALS:
    void statusChanged();

private:
    QCoro::Task<void> build(AppServicesOptions options);

    Status m_status = Status::Building;
    QString m_errorText;
    std::shared_ptr<AppServices> m_services;
    std::unique_ptr<AccountSession> m_session;
    std::unique_ptr<SettingsStore> m_settings;
};

// Points a screen's model at a root's start-up: from now on onStatus runs at every change of
// its status. False when the model already followed that start-up.
template <typename Model>
bool followStartup(QPointer<AppStartup> &followed, AppStartup *startup, Model *model, void (Model::*onStatus)())
{
    if (followed == startup) {
        return false;
    }
    if (followed) {
        QObject::disconnect(followed, nullptr, model, nullptr);
    }
    followed = startup;
    if (followed) {
        QObject::connect(followed, &AppStartup::statusChanged, model, onStatus);
    }
    return true;
}

// Prepares and shows the main window once the host has set it up.
class WindowStartup : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Applies the window options on the next turn of the event loop, then shows the window.
    Q_INVOKABLE void prepare(QWindow *window);
};
