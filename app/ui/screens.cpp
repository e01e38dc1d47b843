#include "ui/screens.h"

#include "ui/app_startup.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>

// Generated with the QML module; registers its C++ types.
void qml_register_types_Tavrolin();

namespace Screens {

QUrl url(QStringView fileName)
{
    // In a static link nothing else refers to the registration, and the linker would drop it.
    volatile auto registration = &qml_register_types_Tavrolin;
    Q_UNUSED(registration);
    QString address = QStringLiteral("qrc:/Tavrolin/");
    address += fileName;
    return QUrl(address);
}

QQuickWindow *loadMainWindow(QQmlApplicationEngine &engine, AppStartup &startup, const QString &version,
                             const QString &build)
{
    engine.setInitialProperties({{QStringLiteral("startup"), QVariant::fromValue(&startup)},
                                 {QStringLiteral("appVersion"), version},
                                 {QStringLiteral("appBuild"), build}});
    engine.load(url(u"Main.qml"));
    return engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
}

} // namespace Screens
