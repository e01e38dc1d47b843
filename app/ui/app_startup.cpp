#include "ui/app_startup.h"

#include "core/errors.h"
#include "ui/window_placement.h"

#include <QPointer>
#include <QTimer>
#include <QWindow>

AppStartup::AppStartup(AppServicesOptions options, QObject *parent) : QObject(parent)
{
    build(std::move(options));
}

QCoro::Task<void> AppStartup::build(AppServicesOptions options)
{
    const QPointer<AppStartup> self(this);
    try {
        std::unique_ptr<AppServices> services = co_await AppServices::create(std::move(options));
        if (self) {
            self->m_services = std::move(services);
            self->m_session = std::make_unique<AccountSession>(self->m_services);
            self->m_settings =
                std::make_unique<SettingsStore>(SettingsFile::inVault(self->m_services->paths().appSupportDir()));
            self->m_status = Status::Ready;
        }
    } catch (const std::exception &error) {
        if (self) {
            self->m_errorText = ::errorText(error);
            self->m_status = Status::Failed;
        }
    }
    if (self) {
        Q_EMIT self->statusChanged();
    }
}

namespace {

void applyWindowOptions(QWindow &window)
{
    window.setFlags((window.flags() & ~Qt::FramelessWindowHint) | Qt::Window | Qt::WindowTitleHint |
                    Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    if (window.windowStates() & (Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized)) {
        window.setWindowStates(Qt::WindowNoState);
    }
    WindowPlacement::openAtCentre(window);
    window.setTitle(QString());
}

void showWindow(QWindow &window)
{
    window.setTitle(QString());
    window.show();
    window.raise();
    window.requestActivate();
}

} // namespace

void WindowStartup::prepare(QWindow *window)
{
    const QPointer<QWindow> target(window);
    QTimer::singleShot(0, this, [target] {
        if (target) {
            applyWindowOptions(*target);
            showWindow(*target);
        }
    });
}
