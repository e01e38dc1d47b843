#include "run_host.h"

#include "host_window.h"
#include "item_lookup.h"
#include "menu_bar_icon.h"
#include "platform/bundle_version.h"
#include "platform/menu_bar_platform.h"
#include "start_report.h"

#include "terminal_output.h"

#include "commands/command_runner.h"
#include "commands/instance_channel.h"
#include "core/log.h"
#include "core/platform/macos_paths.h"
#include "core/platform/platform.h"
#include "facade/account_session.h"
#include "facade/menu_bar_model.h"
#include "ui/account_switcher_model.h"
#include "ui/app_startup.h"
#include "ui/screens.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <cstdio>

namespace {

// Shows the window above the others, as when its Dock icon is clicked.
void bringToFront(QWindow &window)
{
    if (window.windowStates() & Qt::WindowMinimized) {
        window.setWindowStates(window.windowStates() & ~Qt::WindowMinimized);
    }
    window.show();
    window.raise();
    window.requestActivate();
}

// A command line another process handed over, carried out on this window's session once
// its services are ready.
QCoro::Task<int> carryOutForCaller(QPointer<AppStartup> startup, CommandLine command,
                                   std::shared_ptr<CommandOutput> output)
{
    if (startup && startup->status() == AppStartup::Building) {
        co_await qCoro(startup.data(), &AppStartup::statusChanged);
    }
    if (!startup) {
        output->err(CommandRunner::quittingText());
        co_return exitFailure;
    }
    if (startup->status() != AppStartup::Ready || startup->session() == nullptr) {
        output->err(startup->errorText());
        co_return exitFailure;
    }
    // The window's first load is no user's operation: a command waits for it instead of being refused.
    const QPointer<AccountSession> session = startup->session();
    while (session && session->runningOperation() == AccountSession::Operation::load) {
        co_await qCoro(session.data(), &AccountSession::busyChanged);
    }
    if (!session) {
        output->err(CommandRunner::quittingText());
        co_return exitFailure;
    }
    CommandRunner runner(*session, std::move(output));
    co_return co_await runner.run(std::move(command));
}

// A switch chosen in the menu bar that would lose the unsaved signed-in account is asked
// about in the window, brought to the front for it.
void askInWindow(QQuickWindow &window, const QString &uid)
{
    bringToFront(window);
    if (auto *accounts = window.findChild<AccountSwitcherModel *>()) {
        accounts->switchTo(uid);
    }
}

// The menu bar's icon, once the services are ready on a desktop that shows one.
struct MenuBarPresence {
    std::unique_ptr<MenuBarModel> model;
    std::unique_ptr<MenuBarIcon> icon;
};

// With the icon shown, closing the window leaves Tavrolin running in the menu bar; its menu
// opens the window again or quits. Without one, closing the window quits.
void attachMenuBar(MenuBarPresence &presence, AppStartup &startup, QQuickWindow &window)
{
    if (presence.icon || startup.status() != AppStartup::Ready || !MenuBarIcon::available()) {
        return;
    }
    presence.model = std::make_unique<MenuBarModel>(*startup.session(), *startup.settings());
    presence.icon = std::make_unique<MenuBarIcon>(*presence.model);
    QObject::connect(presence.icon.get(), &MenuBarIcon::openRequested, &window, [&window] { bringToFront(window); });
    QObject::connect(presence.model.get(), &MenuBarModel::switchQuestionNeeded, &window,
                     [&window](const QString &uid) { askInWindow(window, uid); });
    QObject::connect(presence.icon.get(), &MenuBarIcon::quitRequested, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    if (activationReopensWindow()) {
        QObject::connect(qApp, &QGuiApplication::applicationStateChanged, &window,
                         [&window](Qt::ApplicationState state) {
                             if (state == Qt::ApplicationActive && !window.isVisible()) {
                                 bringToFront(window);
                             }
                         });
    }
    QGuiApplication::setQuitOnLastWindowClosed(false);
    presence.icon->show();
}

// Once the window's start has settled, the memory its passing work used goes back to the system.
void releaseStartMemory(AppStartup &startup)
{
    if (startup.status() == AppStartup::Ready && startup.session() != nullptr) {
        QObject::connect(
            startup.session(), &AccountSession::caughtUp, startup.session(), [] { Platform::releaseFreedMemory(); },
            Qt::SingleShotConnection);
    }
}

QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x1E));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Button, QColor(0x2A, 0x2A, 0x2A));
    palette.setColor(QPalette::ButtonText, Qt::white);
    return palette;
}

// Rests the pointer on the middle of an element, as a hovering user would.
void hoverOver(QQuickWindow &window, const QString &name)
{
    QQuickItem *item = findVisibleItem(window.contentItem(), name);
    if (item == nullptr) {
        std::fprintf(stderr, "no element %s to hover\n", qPrintable(name));
        return;
    }
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    for (const QPointF at : {centre - QPointF(1, 0), centre}) {
        QMouseEvent move(QEvent::MouseMove, at, at, window.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &move);
    }
}

// TAVROLIN_WINDOW_SIZE=<width>x<height> (development aid) resizes the shown window.
void applyDevelopmentSize(QWindow &window)
{
    const QStringList size = qEnvironmentVariable("TAVROLIN_WINDOW_SIZE").split(QLatin1Char('x'));
    bool widthOk = false;
    bool heightOk = false;
    const int width = size.size() == 2 ? size.at(0).toInt(&widthOk) : 0;
    const int height = size.size() == 2 ? size.at(1).toInt(&heightOk) : 0;
    if (widthOk && heightOk) {
        window.resize(width, height);
    }
}

// Development aid for headless runs: TAVROLIN_SCREENSHOT=<png> saves the window a moment
// after its first frame and quits; TAVROLIN_APPEARANCE=dark stands in for a dark system;
// TAVROLIN_SECTION=statistics opens that section first and TAVROLIN_HOVER=<element> rests
// the pointer on the element of that name before the picture is taken.
void arrangeScreenshot(QQuickWindow &window, const QString &path)
{
    const QString section = qEnvironmentVariable("TAVROLIN_SECTION");
    const QString hover = qEnvironmentVariable("TAVROLIN_HOVER");
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [&window, path, section, hover] {
            applyDevelopmentSize(window);
            if (!section.isEmpty()) {
                QTimer::singleShot(2000, &window, [&window, section] {
                    if (QQuickItem *page =
                            findVisibleItem(window.contentItem(), QStringLiteral("account-switcher-page"))) {
                        if (QObject *model = page->property("model").value<QObject *>()) {
                            model->setProperty("section", section);
                        }
                    }
                });
            }
            if (!hover.isEmpty()) {
                QTimer::singleShot(2800, &window, [&window, hover] { hoverOver(window, hover); });
            }
            // A tooltip shows 400 ms after the pointer rests and then fades in.
            const int settle = !hover.isEmpty() ? 4000 : section.isEmpty() ? 3000 : 3600;
            QTimer::singleShot(settle, &window, [&window, path] {
                const bool saved = window.grabWindow().save(path);
                std::printf("%s\n", saved ? qPrintable(path) : "screenshot failed");
                std::fflush(stdout);
                QCoreApplication::exit(saved ? 0 : 1);
            });
        },
        Qt::SingleShotConnection);
}

} // namespace

int runHost(const QElapsedTimer &sinceStart, AppServicesOptions options)
{
    Q_ASSERT(qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr);
    // What happened stays on record for when a switch fails; the app runs on without it.
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty() || !Log::installFile(Platform::logDirectory(home))) {
        std::fprintf(stderr, "no log file: its directory cannot be written\n");
    }
    const QIcon icon = HostWindow::appIcon();
    if (!icon.isNull()) {
        QGuiApplication::setWindowIcon(icon);
    }
    if (qgetenv("TAVROLIN_APPEARANCE") == "dark") {
        QGuiApplication::setPalette(darkPalette());
    }

    // One Tavrolin per user owns the vault: a later start shows the first one's window.
    const QString socketPath = InstanceChannel::socketPath(MacOSPaths::fromEnvironment().appSupportDir());
    TerminalOutput terminal;
    if (!home.isEmpty()) {
        // A running app that does not answer is said so (exit 1), not opened a second time.
        if (const std::optional<int> answered = InstanceChannel::forward(socketPath, {}, terminal)) {
            return *answered;
        }
    }

    // The composition root: the services, built here and handed to the window, the menu bar and
    // the command lines other processes forward. Declared before the engine, which it outlives.
    AppStartup appStartup(std::move(options));
    const VersionInfo version = bundleVersionInfo();
    QQmlApplicationEngine engine;
    QQuickWindow *window = Screens::loadMainWindow(engine, appStartup, version.version, version.build);
    if (window == nullptr) {
        return 1;
    }
    HostWindow::configure(*window);

    const QPointer<AppStartup> startup(&appStartup);
    InstanceServer instances(socketPath, [startup](CommandLine command, std::shared_ptr<CommandOutput> output) {
        return carryOutForCaller(startup, std::move(command), std::move(output));
    });
    if (!home.isEmpty()) {
        instances.listen();
    }
    QObject::connect(&instances, &InstanceServer::activationRequested, window, [window] { bringToFront(*window); });

    MenuBarPresence menuBar;
    QObject::connect(&appStartup, &AppStartup::statusChanged, window, [&menuBar, &appStartup, window] {
        attachMenuBar(menuBar, appStartup, *window);
        releaseStartMemory(appStartup);
    });
    attachMenuBar(menuBar, appStartup, *window);
    releaseStartMemory(appStartup);

    // TAVROLIN_REPORT_START=1 (development aid) prints when the first frames were shown.
    const QString screenshot = qEnvironmentVariable("TAVROLIN_SCREENSHOT");
    if (!screenshot.isEmpty() || qEnvironmentVariableIsSet("TAVROLIN_REPORT_START")) {
        reportStartFrames(*window, sinceStart);
    }
    if (!screenshot.isEmpty()) {
        arrangeScreenshot(*window, screenshot);
    }
    return QCoreApplication::exec();
}
