#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>

class AppStartup;
class QQmlApplicationEngine;
class QQuickWindow;

// Where the screens' QML files are served from. Every program that loads a screen asks here,
// which also links the module's type registration into it.
namespace Screens {

// The address of a screen file of the module ("Main.qml").
[[nodiscard]] QUrl url(QStringView fileName);

// Loads the main window on engine with what the host hands the screens: the services as
// startup builds them, and the version texts (empty when unknown). The window, or null when
// it did not load.
QQuickWindow *loadMainWindow(QQmlApplicationEngine &engine, AppStartup &startup, const QString &version,
                             const QString &build);

} // namespace Screens
