#include "app_info_channel.h"
#include "host_window.h"

#include "core/platform/method_channel.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QIcon>
#include <QLocale>
#include <QPalette>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

namespace {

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

// Development aid for headless runs: TAVROLIN_SCREENSHOT=<png> saves the window a moment
// after its first frame and quits; TAVROLIN_APPEARANCE=dark stands in for a dark system.
void arrangeScreenshot(QQuickWindow &window, const QString &path, const QElapsedTimer &sinceStart)
{
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [&window, path, &sinceStart] {
            std::fprintf(stderr, "first frame after %lld ms\n", static_cast<long long>(sinceStart.elapsed()));
            QTimer::singleShot(3000, &window, [&window, path] {
                const bool saved = window.grabWindow().save(path);
                std::printf("%s\n", saved ? qPrintable(path) : "screenshot failed");
                std::fflush(stdout);
                QCoreApplication::exit(saved ? 0 : 1);
            });
        },
        Qt::SingleShotConnection);
}

} // namespace

int main(int argc, char *argv[])
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavrolin"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QIcon icon(QStringLiteral(":/host/AppIcon.png"));
    if (!icon.isNull()) {
        QGuiApplication::setWindowIcon(icon);
    }
    if (qgetenv("TAVROLIN_APPEARANCE") == "dark") {
        QGuiApplication::setPalette(darkPalette());
    }

    AppInfoChannel appInfo(bundleVersionInfo());
    QQmlApplicationEngine engine;
    MethodChannel::install(engine, AppInfoChannel::name, &appInfo);
    engine.load(QUrl(QStringLiteral("qrc:/Tavrolin/Main.qml")));
    auto *window =
        engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (window == nullptr) {
        return 1;
    }
    HostWindow::configure(*window);

    const QString screenshot = qEnvironmentVariable("TAVROLIN_SCREENSHOT");
    if (!screenshot.isEmpty()) {
        arrangeScreenshot(*window, screenshot, sinceStart);
    }
    return app.exec();
}
